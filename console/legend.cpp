#include "console/legend.h"

#include "console/picturekey.h"
#include "console/twips.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QtMath>
#include <QMouseEvent>
#include <QPainter>

Legend::Legend(const QString& name, QWidget* parent) : QWidget(parent), foreColor_(Qt::black) {
    setObjectName(name);
}

void Legend::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    textStale_ = true;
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
    // A solid back colour covers the legend: its repaint (a lamp, a monitor
    // cell) needs nothing behind it painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, backColor_.isValid() && backColor_.alpha() == 255);
    update();
}

void Legend::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    textStale_ = true;
    update();
}

void Legend::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        textStale_ = true;
    QWidget::changeEvent(event);
}

void Legend::resizeEvent(QResizeEvent* event) {
    textStale_ = true;
    QWidget::resizeEvent(event);
}

void Legend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backColor_.isValid()) p.fillRect(rect(), backColor_);
    if (caption_.isEmpty()) return;
    p.setPen(foreColor_);
    p.setFont(font());
    // Captions keep their blanks: the original legends align with their keys by them.
    if (alignment_ & (Qt::AlignRight | Qt::AlignJustify)) {
        p.drawText(rect(), int(alignment_) | Qt::TextWordWrap, caption_);
        return;
    }
    // What drawText would draw, without laying the caption out again (legends
    // such as the crossfade letters change colour at every step of a fade).
    if (textStale_) layOutCaption();
    for (int i = 0; i < text_.lineCount(); ++i) {
        const QTextLine line = text_.lineAt(i);
        const qreal x = alignment_ & Qt::AlignHCenter ? (width() - line.horizontalAdvance()) / 2 : 0;
        line.draw(&p, QPointF(x, textTop_));
    }
}

// Lays the caption out as QPainter::drawText does with word wrap in the
// legend's rectangle: lines on whole pixels, no further lines once the
// rectangle is full, the block placed by the vertical alignment.
void Legend::layOutCaption() {
    QString text = caption_;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont f(font(), this);
    text_.clearLayout();
    text_.setText(text);
    text_.setFont(f);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    text_.setTextOption(option);
    text_.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(f).leading();
    qreal height = -leading;
    text_.beginLayout();
    for (;;) {
        QTextLine line = text_.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(qMax<qreal>(0, width()));
        height += leading;
        height = qCeil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        if (height >= this->height()) break;
    }
    text_.endLayout();
    textTop_ = 0;
    if (alignment_ & Qt::AlignBottom)
        textTop_ = this->height() - height;
    else if (alignment_ & Qt::AlignVCenter)
        textTop_ = (this->height() - height) / 2;
    textStale_ = false;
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
