#include "console/legend.h"

#include "console/picturekey.h"
#include "console/twips.h"

#include <QMouseEvent>
#include <QPainter>

Legend::Legend(const QString& name, QWidget* parent) : QWidget(parent), foreColor_(Qt::black) {
    setObjectName(name);
}

void Legend::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

void Legend::setForeColor(const QColor& colour) {
    if (colour == foreColor_) return;
    foreColor_ = colour;
    update();
}

void Legend::setBackColor(const QColor& colour) {
    if (colour == backColor_) return;
    backColor_ = colour;
    update();
}

void Legend::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    update();
}

void Legend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backColor_.isValid()) p.fillRect(rect(), backColor_);
    if (caption_.isEmpty()) return;
    p.setPen(foreColor_);
    p.setFont(font());
    // Captions keep their blanks: the original legends align with their keys by them.
    p.drawText(rect(), int(alignment_) | Qt::TextWordWrap, caption_);
}

void Legend::mousePressEvent(QMouseEvent* event) {
    const QPoint twips = pixelsToTwips(event->position().toPoint());
    emit MouseDown(PictureKey::buttonCode(event->button()), PictureKey::shiftCode(event->modifiers()),
                   float(twips.x()), float(twips.y()));
}

void Legend::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint twips = pixelsToTwips(event->position().toPoint());
    emit MouseUp(PictureKey::buttonCode(event->button()), PictureKey::shiftCode(event->modifiers()),
                 float(twips.x()), float(twips.y()));
}
