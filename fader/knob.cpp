#include "knob.h"

#include "scroller.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

ScrollerKnob::ScrollerKnob(Scroller* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("Picture1"));
    setFocusPolicy(Qt::NoFocus); // a click on the knob gives the focus to the control
}

void ScrollerKnob::setPixmap(const QPixmap& pixmap) {
    pixmap_ = pixmap;
    resize(pixmap.size());
    // A picture without transparency covers the knob: a move repaints nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, !pixmap.isNull() && !pixmap.hasAlpha());
    update();
}

void ScrollerKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap_);
}

void ScrollerKnob::mousePressEvent(QMouseEvent* event) {
    owner_->knobMouseDown(event->button(), event->position());
    event->accept();
}

void ScrollerKnob::mouseMoveEvent(QMouseEvent* event) {
    owner_->knobMouseMove(event->position());
    event->accept();
}

void ScrollerKnob::mouseReleaseEvent(QMouseEvent* event) {
    owner_->knobMouseUp(event->button());
    event->accept();
}

QPixmap makeDefaultKnob(int width, int height) {
    const QRgb white = qRgb(255, 255, 255);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb light = qRgb(223, 223, 223);
    const QRgb dark = qRgb(127, 127, 127);
    const QRgb face = qRgb(191, 191, 191);
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Dark edges are tested first, so the corners where a light and a dark edge
            // meet (top-right, bottom-left) come out dark.
            QRgb c = face;
            if (x == width - 1 || y == height - 1)
                c = black;
            else if (x == 0 || y == 0)
                c = white;
            else if (x == width - 2 || y == height - 2)
                c = dark;
            else if (x == 1 || y == 1)
                c = light;
            img.setPixel(x, y, c);
        }
    }
    return QPixmap::fromImage(img);
}
