#pragma once

// The knob of a Scroller: a child widget showing a picture at its own size. Its mouse
// events go to the owning Scroller's handlers. Internal to the library.

#include <QPixmap>
#include <QWidget>

class Scroller;

class ScrollerKnob : public QWidget {
public:
    explicit ScrollerKnob(Scroller* owner);

    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return pixmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Scroller* owner_;
    QPixmap pixmap_;
};

// The default knob: a raised grey button, w x h pixels.
QPixmap makeDefaultKnob(int width, int height);
