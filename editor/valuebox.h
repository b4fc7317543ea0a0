#pragma once

// A value box of the submaster editor: a short line of bold centred text on
// black whose text colour tells whether the value is stored or changed. Every
// key that produces a character is reported before it enters the box.

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <cstdint>

class ValueBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    ValueBox(const QString& name, QWidget* parent = nullptr);

    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);

signals:
    // KeyAscii: the character's code. Delete, Tab and keys without a character are not reported.
    void KeyPress(std::int16_t KeyAscii);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor foreColor_;
};
