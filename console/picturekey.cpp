#include "console/picturekey.h"

#include "console/keyfaces.h"
#include "console/twips.h"

#include <QMouseEvent>
#include <QPainter>

std::int16_t PictureKey::buttonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return PictureKey::LeftButton;
    case Qt::RightButton:
        return PictureKey::RightButton;
    case Qt::MiddleButton:
        return PictureKey::MiddleButton;
    default:
        return 0;
    }
}

std::int16_t PictureKey::shiftCode(Qt::KeyboardModifiers modifiers) {
    std::int16_t code = 0;
    if (modifiers & Qt::ShiftModifier) code |= PictureKey::ShiftMask;
    if (modifiers & Qt::ControlModifier) code |= PictureKey::CtrlMask;
    if (modifiers & Qt::AltModifier) code |= PictureKey::AltMask;
    return code;
}

PictureKey::PictureKey(const QString& name, int face, QWidget* parent) : QWidget(parent), picture_(face) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
}

void PictureKey::setPicture(int face) {
    if (face == picture_) return;
    picture_ = face;
    update();
}

void PictureKey::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

QSize PictureKey::sizeHint() const {
    const QSize face = keyFaceSize(picture_);
    return face.isValid() ? face : QSize(30, 30);
}

void PictureKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.4);
    const QPixmap& face = keyFacePicture(picture_);
    // A key held down sits one pixel lower and to the right, as a pressed cap does.
    const QPoint shift = held_ ? QPoint(1, 1) : QPoint(0, 0);
    const QPoint origin((width() - face.width()) / 2, (height() - face.height()) / 2);
    if (!face.isNull()) p.drawPixmap(origin + shift, face);
    if (!caption_.isEmpty()) {
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 44));
        const QRect text = QRect(origin + shift, face.isNull() ? size() : face.size()).adjusted(3, 3, -4, -3);
        p.drawText(text, Qt::AlignRight | Qt::AlignBottom, caption_);
    }
}

// A key held while it, or its window, is disabled (the main window while the
// submaster editor is open) never sees the release of its button: it lets go at
// once, reporting a release (no click), so that what its press started (a flash)
// ends, as a push button does.
void PictureKey::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || isEnabled() || !held_) return;
    held_ = false;
    letGo_ = true;
    update();
    emit MouseUp(buttonCode(heldButton_), 0, 0.0f, 0.0f);
}

void PictureKey::mousePressEvent(QMouseEvent* event) {
    held_ = true;
    heldButton_ = event->button();
    letGo_ = false;
    update();
    const QPoint twips = pixelsToTwips(event->position().toPoint());
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), float(twips.x()),
                   float(twips.y()));
}

// A quick second press arrives as a double click; it is a press like any other.
void PictureKey::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void PictureKey::mouseReleaseEvent(QMouseEvent* event) {
    if (letGo_) {
        letGo_ = false;
        return;
    }
    const bool wasHeld = held_;
    held_ = false;
    update();
    const QPoint twips = pixelsToTwips(event->position().toPoint());
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), float(twips.x()),
                 float(twips.y()));
    if (wasHeld && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}
