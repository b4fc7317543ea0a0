#pragma once

// A text legend of the desk: a caption in a fore colour on an optional back
// colour. The console shows the state of its functions by these colours, so
// they are properties that handlers set and tests read. A legend with no text
// and a back colour is a lamp or a monitor cell.

#include <QColor>
#include <QTextLayout>
#include <QString>
#include <QWidget>

#include <cstdint>

class Legend : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)

public:
    explicit Legend(const QString& name, QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    // Invalid (the default) means transparent: the desk shows through.
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    // Whether the legend is meant to be shown, also before the window is.
    bool Visible() const { return !isHidden(); }

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

signals:
    // As on a key: button 1 left, 2 right, 4 middle; X and Y in twips.
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    QColor foreColor_;
    QColor backColor_;
    Qt::Alignment alignment_ = Qt::AlignHCenter | Qt::AlignTop;
    // The caption laid out for the legend's font, size and alignment, kept
    // between repaints: a legend that changes only its colour is drawn again
    // without being laid out again.
    void layOutCaption();
    QTextLayout text_;
    qreal textTop_ = 0;
    bool textStale_ = true;
};
