/*
 * Implements a fader whose knob, a child widget, slides along a track to show an int16 Value
 * between Min and Max. Setters convert with checkedInt16, store, then check the range: outside
 * design mode a violation throws ScrollerError, while in design mode a message is shown and one
 * correction is made through a nested call counted by Correction. Value changes place the knob and
 * emit Scroll, while operator input moves the knob first and derives Value from it under guarded.
 * Design mode and both hooks are file-level statics shared by all controls. ReadProperties and
 * WriteProperties exchange the state with a PropertyBag.
 */
#include "scroller.h"

#include "knob.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Texts of the refused assignments; they reach the code that made the assignment.
const char* const kValueAboveMax = "Value cannot be set bigger than Max !";
const char* const kValueBelowMin = "Value cannot be set smaller than Min !";
const char* const kMinNegative = "ERROR! Cannot set min value to negative ! (below 0 )";
const char* const kMinAboveMax = "ERROR! Cannot set MIN above (MAX - 1)";
const char* const kMaxBelowMin = "ERROR! Cannot set MAX below (MIN + 1)";
const char* const kMaxAbove = "ERROR! Can't set MAX above 32766";
const char* const kOverflow = "Overflow";
const char* const kTypeMismatch = "Type mismatch";

// Set through setDesignMode, setMessageHook and setMenuHook; one setting applies to every Scroller
// in the process.
bool designMode_ = false;
std::function<void(const QString&)> messageHook_;
std::function<void(QMenu*, const QPoint&)> menuHook_;

// With a hook installed, the text goes only to the hook and no box appears. Otherwise a modal
// warning box blocks until it is dismissed, parented to the active window if there is one.
void showMessage(const QString& text) {
    if (messageHook_) {
        messageHook_(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// An empty result from tavrel::math::toInt16 becomes a ScrollerError of kind Overflow, so nothing
// is stored by the caller's next step.
int16_t checkedInt16(double x) {
    const auto v = tavrel::math::toInt16(x);
    if (!v) throw ScrollerError(ScrollerError::Overflow, QString::fromLatin1(kOverflow));
    return *v;
}

// Only integer types count: Bool and QString are not integral here. This decides whether bounds()
// asks for single or double precision.
bool isIntegral(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Numeric value of a lower bound held as an integer, a fraction or a text; nothing when
// it holds none.
std::optional<double> numberOf(const QVariant& v) {
    // NaN or infinity from a floating Min gives nothing, so such a value is refused like a
    // non-number.
    if (isIntegral(v) || isFloating(v)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
        return std::nullopt;
    }
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        // The text is trimmed first, so " 5 " gives 5.0, while "5x" gives nothing.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

// Scope of a design-time correction: a correction that would need correcting again ends
// instead, so a contradictory Min/Max pair read from a description cannot recurse forever.
struct Correction {
    // Raises the shared depth for the lifetime of one nested assign call. While it is non-zero,
    // outOfRange refuses any further correction.
    explicit Correction(int& depth) : depth_(depth) { ++depth_; }
    ~Correction() { --depth_; }
    int& depth_;
};

} // namespace

// what_ is built from description_, so description_ must be declared before what_ in the class for
// this initialisation order to hold.
ScrollerError::ScrollerError(int number, QString description)
    : number_(number), description_(std::move(description)), what_(description_.toUtf8()) {}

Scroller::Scroller(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The track fills its whole area: a repaint of it (a knob move) needs nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The horizontal knob is 11 wide and 21 tall, the vertical one 21 wide and 11 tall; the array
    // is indexed by the Dix value.
    defaultKnob_[Horisontal] = makeDefaultKnob(11, 21);
    defaultKnob_[Vertical] = makeDefaultKnob(21, 11);

    // The knob starts as the horizontal default at the origin; UpdateScroller later centres it
    // across the track.
    knob_ = new ScrollerKnob(this);
    knob_->setPixmap(defaultKnob_[Horisontal]);
    knob_->move(0, 0);

    // One menu, owned by the control, serves right clicks on the knob and the track as well as
    // ShowSetMenu.
    menu_ = new QMenu(QStringLiteral("File"), this);
    menu_->setObjectName(QStringLiteral("file"));
    const std::pair<const char*, void (Scroller::*)()> items[] = {
        {"settomin", &Scroller::settomin_Click},
        {"settomid", &Scroller::settomid_Click},
        {"settomax", &Scroller::settomax_Click},
    };
    const char* const captions[] = {"Set to 0%", "Set to 50%", "Set to 100%"};
    // Object names, captions and slots are matched by index, so the three arrays must stay in the
    // same order.
    for (int i = 0; i < 3; ++i) {
        QAction* a = menu_->addAction(QString::fromLatin1(captions[i]));
        a->setObjectName(QString::fromLatin1(items[i].first));
        connect(a, &QAction::triggered, this, items[i].second);
    }

    // Start at a size that already fits either default knob, so a control created from a
    // description is not resized (and Scroll not raised) before its properties are read.
    QWidget::resize(21, 21);
    // With 21x21 recorded as handled, the resize event that follows is skipped by resizeEvent, so
    // the constructor never runs handleResize or emits Scroll.
    handledSize_ = size();
}

Scroller::~Scroller() = default;

// ---------------------------------------------------------------------------------------
// Hooks and modes

void Scroller::setDesignMode(bool on) {
    designMode_ = on;
}
bool Scroller::designMode() {
    return designMode_;
}
void Scroller::setMessageHook(std::function<void(const QString&)> hook) {
    messageHook_ = std::move(hook);
}
void Scroller::setMenuHook(std::function<void(QMenu*, const QPoint&)> hook) {
    menuHook_ = std::move(hook);
}

// Bit 31 selects a system colour whose index is the low byte. Otherwise the low three bytes are
// red, green and blue: 0x00FF8000 gives red 0, green 128, blue 255.
QColor Scroller::toQColor(uint32_t colour) {
    if (colour & 0x80000000u) {
        // System colours by their index; unknown ones fall back to the button face.
        const QPalette pal = QApplication::palette();
        switch (colour & 0xffu) {
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        case 0x0d:
            return pal.color(QPalette::Highlight);
        case 0x0e:
            return pal.color(QPalette::HighlightedText);
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        case 0x14:
            return pal.color(QPalette::Light);
        case 0x0f:
        default:
            return pal.color(QPalette::Button);
        }
    }
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

// Logs and swallows any exception from f, so the caller sees nothing fail. Any state f changed
// before throwing stays changed.
template <typename F> void Scroller::guarded(const char* where, F&& f) {
    // Operator input arrives through Qt's event dispatch, which no exception may cross.
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("Scroller %s: %s", where, e.what());
    } catch (...) {
        qWarning("Scroller %s: unknown error", where);
    }
}

void Scroller::markChanged(const char* name) {
    // Every write of Value comes here: the name is made only for a listener.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&Scroller::PropertyChanged);
    if (isSignalConnected(signal)) emit PropertyChanged(QString::fromLatin1(name));
}

// ---------------------------------------------------------------------------------------
// Value model

// Min is read on every write of Value: its number is worked out once, when it is stored.
void Scroller::holdMin(const QVariant& min) {
    // The two cached fields must change together with min_; a Min without a numeric value caches 0
    // and counts as non-integral unless its type is an integer.
    min_ = min;
    minNumber_ = numberOf(min_).value_or(0.0);
    minIntegral_ = isIntegral(min_);
}

double Scroller::minValue() const {
    return minNumber_;
}

// Rounds to nearest (ties to even under the default rounding mode) and clamps to the int range, so
// 2.5 gives 2 and 1e12 gives the int maximum.
int Scroller::MinNumber() const {
    const double r = std::nearbyint(minValue());
    return static_cast<int>(
        std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A Min held as an integer asks the math helpers for single precision; a fractional or text Min
// asks for double.
tavrel::math::Bounds Scroller::bounds() const {
    return {minValue(), max_,
            minIntegral_ ? tavrel::math::Precision::Single : tavrel::math::Precision::Double};
}

// Outside design mode it always throws OutOfRange with text. In design mode it shows designText
// and returns true only at depth zero, telling the caller to correct; inside a correction it
// returns false and the caller keeps the rejected value.
bool Scroller::outOfRange(const QString& text, const QString& designText) {
    if (!designMode_) throw ScrollerError(ScrollerError::OutOfRange, text);
    showMessage(designText);
    return correcting_ == 0;
}

// An int outside int16 is refused with Overflow before anything is stored.
void Scroller::letValue(int value) {
    assignValue(checkedInt16(value));
}

// Value is stored before it is checked, so a throw leaves the out-of-range number in value_. In
// design mode with Max 100, assigning 150 shows the message and recurses with 100 under a
// Correction; the nested call places the knob, then this call places it again, so Scroll goes
// twice.
void Scroller::assignValue(int16_t value) {
    value_ = value;
    markChanged("Value");
    if (value_ > max_) {
        if (!outOfRange(QString::fromLatin1(kValueAboveMax),
                        QStringLiteral("Error! You cannot set value bigger than max ( %1 )").arg(max_)))
            return;
        Correction c(correcting_);
        assignValue(max_);
    }
    if (value_ < minValue()) {
        if (!outOfRange(
                QString::fromLatin1(kValueBelowMin),
                QStringLiteral("Error! You cannot set value smaller than min ( %1 )").arg(min_.toString())))
            return;
        // Min is converted before the Correction opens, so an Overflow here throws without raising
        // the depth.
        const int16_t m = checkedInt16(minValue());
        Correction c(correcting_);
        assignValue(m);
    }
    // During a drag the knob follows the mouse, not the value; UpdateValueFromKnob emits Scroll
    // itself.
    if (!dragging_) placeKnobForValue();
}

void Scroller::letMin(const QVariant& min) {
    // Anything but a number or a text holding one has no numeric value to compare, so it
    // is refused before it is stored.
    if (!numberOf(min)) throw ScrollerError(ScrollerError::TypeMismatch, QString::fromLatin1(kTypeMismatch));
    assignMin(min);
}

// Negativity is corrected before the upper check, and Value is pulled up only once Min has
// settled. In design mode with Max 10, a Min of 12 becomes 9, then a Value of 0 rises to 9.
void Scroller::assignMin(const QVariant& min) {
    holdMin(min);
    markChanged("Min");
    if (minValue() < 0) {
        if (!outOfRange(QString::fromLatin1(kMinNegative), QString::fromLatin1(kMinNegative))) return;
        Correction c(correcting_);
        assignMin(0);
    }
    // A Max of -32768 makes max_ - 1 fall outside int16, so the Overflow is thrown here.
    const int16_t maxLess1 = checkedInt16(max_ - 1);
    if (minValue() > maxLess1) {
        if (!outOfRange(QString::fromLatin1(kMinAboveMax), QString::fromLatin1(kMinAboveMax))) return;
        Correction c(correcting_);
        assignMin(maxLess1);
    }
    if (value_ < minValue()) assignValue(checkedInt16(minValue()));
    // Runs even when Value did not change, so every Min assignment moves the knob and raises
    // Scroll.
    placeKnobForValue();
}

void Scroller::letMax(int max) {
    assignMax(checkedInt16(max));
}

// The lower check runs first: in design mode with Min 10, a Max of 5 becomes 11, and 32767 becomes
// 32766. The knob is placed only when Value has to be pulled down to the new Max.
void Scroller::assignMax(int16_t max) {
    max_ = max;
    markChanged("Max");
    if (max_ < minValue() + 1) {
        if (!outOfRange(QString::fromLatin1(kMaxBelowMin), QString::fromLatin1(kMaxBelowMin))) return;
        const int16_t m = checkedInt16(minValue() + 1);
        Correction c(correcting_);
        assignMax(m);
    }
    if (max_ == 32767) {
        if (!outOfRange(QString::fromLatin1(kMaxAbove), QString::fromLatin1(kMaxAbove))) return;
        Correction c(correcting_);
        assignMax(32766);
    }
    if (value_ > max_) assignValue(max_);
}

void Scroller::placeKnobForValue() {
    // A zero span makes the division fail: the knob stays where it is, Scroll still goes.
    if (const auto pos = tavrel::math::knobPosFromValue(value_, bounds(), travel())) setKnobAlong(*pos);
    emit Scroll(value_);
}

void Scroller::setValue() {
    placeKnobForValue();
}

// Works in two steps, each through assignValue with its checks and its knob placement, which is
// skipped while dragging. The knob's offset becomes Value, then Min is added, so with Min 10 and
// an offset of 40, Value ends at 50. Scroll is emitted once more at the end, whatever the steps
// did.
void Scroller::UpdateValueFromKnob() {
    const double offset = tavrel::math::offsetFromKnob(knobPosition(), bounds(), travel());
    // Each step's error is dropped and the next step runs, so an operator action never
    // fails: a refused offset still leaves its number stored for the second step.
    try {
        assignValue(checkedInt16(offset));
    } catch (const std::exception&) {
    }
    try {
        assignValue(checkedInt16(value_ + minValue()));
    } catch (const std::exception&) {
    }
    emit Scroll(value_);
}

// ---------------------------------------------------------------------------------------
// Other properties

void Scroller::letPicture(const QPixmap& picture) {
    picture_ = picture;
    markChanged("Picture");
    UpdateScroller();
}

void Scroller::letBackColor(uint32_t colour) {
    backColor_ = colour;
    markChanged("BackColor");
    UpdateScroller();
}

void Scroller::letAutoRedraw(bool on) {
    autoRedraw_ = on;
    markChanged("AutoRedraw");
}

void Scroller::letDirection(Dix direction) {
    const Dix old = direction_;
    // Any value other than Vertical is taken as Horisontal.
    direction_ = direction == Vertical ? Vertical : Horisontal;
    markChanged("Direction");
    // The old track length becomes the length along the new axis; UpdateScroller then
    // fits the cross size to the knob. The same direction again keeps the track as it is
    // (swapping would shrink it to its cross size).
    if (direction_ != old) {
        if (vertical())
            applySize(QSize(width(), width()));
        else
            applySize(QSize(height(), height()));
    }
    // Only the default knob follows the direction; a custom picture is kept as it is.
    if (customKnob_.isNull()) knob_->setPixmap(defaultKnob_[direction_]);
    UpdateScroller();
}

// Returns the picture actually shown, which is the default knob when no custom picture is set.
QPixmap Scroller::ScrollKnobPicture() const {
    return knob_->pixmap();
}

void Scroller::letScrollKnobPicture(const QPixmap& picture) {
    customKnob_ = picture;
    markChanged("ScrollKnobPicture");
    chooseKnob();
    UpdateScroller();
}

void Scroller::letCenterLine(bool on) {
    centerLine_ = on;
    markChanged("CenterLine");
    UpdateScroller();
}

void Scroller::letMenuEnabled(bool on) {
    menuEnabled_ = on;
    markChanged("MenuEnabled");
}

void Scroller::letCenterLineColor(uint32_t colour) {
    centerLineColor_ = colour;
    markChanged("CenterLineColor");
    UpdateScroller();
}

void Scroller::letCaption(const QString& caption) {
    caption_ = caption;
    markChanged("Caption");
    // The caption is shown only as the knob's tooltip.
    knob_->setToolTip(caption_);
}

// ---------------------------------------------------------------------------------------
// Geometry and drawing

float Scroller::trackLength() const {
    return static_cast<float>(vertical() ? height() : width());
}

float Scroller::knobLength() const {
    return static_cast<float>(vertical() ? knob_->height() : knob_->width());
}

// The position along the track axis: the top edge when vertical, the left edge when horizontal.
float Scroller::knobPosition() const {
    return vertical() ? knobTop_ : knobLeft_;
}

QRectF Scroller::knobGeometry() const {
    return QRectF(knobLeft_, knobTop_, knob_->width(), knob_->height());
}

void Scroller::setKnobAlong(float pos) {
    if (vertical())
        knobTop_ = pos;
    else
        knobLeft_ = pos;
    moveKnob();
}

void Scroller::moveKnob() {
    // Non-finite positions show at 0, and others are clamped to ±1e6 before rounding, so the
    // conversion to int cannot overflow.
    const auto shown = [](float v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6f, 1.0e6f)));
    };
    const QPoint at(shown(knobLeft_), shown(knobTop_));
    // A move to where it stands would still make Qt work out the window's opaque areas again.
    if (knob_->pos() != at) knob_->move(at);
}

void Scroller::chooseKnob() {
    knob_->setPixmap(customKnob_.isNull() ? defaultKnob_[direction_] : customKnob_);
}

// Fits the cross size to the knob, rebuilds the centre line and centres the knob across the track,
// keeping its position along it. applySize may reach handleResize, which calls back here; the
// inner call then finds the size already fitted.
void Scroller::UpdateScroller() {
    lineDrawn_ = false;
    if (vertical()) {
        applySize(QSize(knob_->width(), height()));
        const float w = static_cast<float>(width());
        if (centerLine_) {
            line_ = QLineF(w / 2, 0, w / 2, height());
            lineDrawn_ = true;
        }
        knobLeft_ = w / 2 - static_cast<float>(knob_->width()) / 2;
    } else {
        applySize(QSize(width(), knob_->height()));
        const float h = static_cast<float>(height());
        if (centerLine_) {
            line_ = QLineF(0, h / 2, width(), h / 2);
            lineDrawn_ = true;
        }
        knobTop_ = h / 2 - static_cast<float>(knob_->height()) / 2;
    }
    // The colour is resolved here, so a system colour picks up palette changes only on the next
    // UpdateScroller.
    lineColour_ = toQColor(centerLineColor_);
    moveKnob();
    update();
}

void Scroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The whole rect is filled every time, which the opaque-paint attribute set in the constructor
    // relies on; the picture is then drawn unscaled at the top-left.
    p.fillRect(rect(), toQColor(backColor_));
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
    if (lineDrawn_) {
        p.setPen(lineColour_);
        p.drawLine(line_);
    }
}

// Our own size changes and the sizes the host sets are handled at once, each as a resize
// of its own; a shown control has had its resize event by then, a hidden one gets it when
// shown. Each size is handled once.
void Scroller::applySize(QSize size) {
    if (size != this->size()) resize(size);
}

// Through a QWidget pointer, QWidget's non-virtual resize runs instead, and the work waits for
// resizeEvent.
void Scroller::resize(const QSize& size) {
    QWidget::resize(size);
    if (this->size() != handledSize_) handleResize();
}

void Scroller::setGeometry(const QRect& rect) {
    QWidget::setGeometry(rect);
    if (size() != handledSize_) handleResize();
}

void Scroller::resizeEvent(QResizeEvent*) {
    // This is the only resize path run under guarded, because it emits Scroll from inside Qt's
    // event dispatch.
    if (size() != handledSize_) guarded("resize", [this] { handleResize(); });
}

void Scroller::handleResize() {
    // Recording the size first stops the resize events of the same size from repeating this work.
    // A growth to fit the knob runs this again for the new size, so the track is never shorter
    // than the knob and Scroll may go twice.
    handledSize_ = size();
    if (vertical() && height() < knob_->height())
        applySize(QSize(width(), knob_->height()));
    else if (!vertical() && width() < knob_->width())
        applySize(QSize(knob_->width(), height()));
    UpdateScroller();
    placeKnobForValue();
}

// ---------------------------------------------------------------------------------------
// Operator input

void Scroller::knobMouseDown(Qt::MouseButton button, QPointF inKnob) {
    // A left press records where in the knob it was grabbed and where the knob stood; another left
    // press during a drag is ignored.
    guarded("knob press", [&] {
        if (button == Qt::LeftButton) {
            if (dragging_) return;
            dragStartX_ = static_cast<float>(inKnob.x());
            dragStartY_ = static_cast<float>(inKnob.y());
            dragKnobLeft_ = knobLeft_;
            dragKnobTop_ = static_cast<int>(std::nearbyint(knobTop_));
            dragging_ = true;
        } else if (button == Qt::RightButton && menuEnabled_) {
            // The menu opens at the press point, converted to screen coordinates.
            showMenuAt(knob_->mapToGlobal(inKnob.toPoint()));
        }
    });
}

// New position = mouse position in the knob - grab point + knob start, clamped to the track.
// Grabbed at x 5 with the knob at 100, a move reported at x 12 gives 107. The start is then
// updated because the mouse position is relative to the knob, which has moved, so each event adds
// only the distance since the previous one.
void Scroller::knobMouseMove(QPointF inKnob) {
    guarded("knob move", [&] {
        if (!dragging_) return;
        const float len = knobLength();
        const float track = trackLength();
        if (vertical()) {
            const float t = static_cast<float>(inKnob.y()) - dragStartY_ + static_cast<float>(dragKnobTop_);
            knobTop_ = tavrel::math::clampToTrack(t, len, track);
            dragKnobTop_ = static_cast<int>(std::nearbyint(knobTop_));
        } else {
            const float t = static_cast<float>(inKnob.x()) - dragStartX_ + dragKnobLeft_;
            knobLeft_ = tavrel::math::clampToTrack(t, len, track);
            dragKnobLeft_ = knobLeft_;
        }
        moveKnob();
        // Value follows every move, while assignValue leaves the knob alone because dragging_ is
        // set.
        UpdateValueFromKnob();
    });
}

void Scroller::knobMouseUp(Qt::MouseButton) {
    // Any button's release ends a drag, including a right-button release during a left drag.
    dragging_ = false;
}

void Scroller::trackMouseDown(Qt::MouseButton button, QPointF at) {
    guarded("track press", [&] {
        if (button == Qt::LeftButton)
            trackClick(static_cast<float>(vertical() ? at.y() : at.x()));
        else if (button == Qt::RightButton && menuEnabled_)
            showMenuAt(mapToGlobal(at.toPoint()));
    });
}

void Scroller::keyDown(int keyCode) {
    guarded("key", [&] {
        if (keyCode == KeyAdd)
            keypadStep(true);
        else if (keyCode == KeySubtract)
            keypadStep(false);
    });
}

// Moves the knob to the position derived from the click, then derives Value from it; keypad steps
// take the same path.
void Scroller::trackClick(float p) {
    setKnobAlong(tavrel::math::clickPos(p, knobLength(), trackLength()));
    UpdateValueFromKnob();
}

void Scroller::keypadStep(bool towardsMax) {
    trackClick(tavrel::math::keypadPoint(knobPosition(), knobLength(), towardsMax));
}

void Scroller::mousePressEvent(QMouseEvent* event) {
    trackMouseDown(event->button(), event->position());
    event->accept();
}

void Scroller::keyPressEvent(QKeyEvent* event) {
    // Only the keypad's plus and minus step the fader; every other key, the main keyboard's plus
    // and minus included, goes to QWidget's default handling.
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Plus) {
            keyDown(KeyAdd);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            keyDown(KeySubtract);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Scroller::ShowSetMenu() {
    // The menu opens at the current mouse position, not at the knob.
    showMenuAt(QCursor::pos());
}

void Scroller::showMenuAt(const QPoint& globalPos) {
    // With a hook installed, the menu is handed to it and not executed here.
    if (menuHook_)
        menuHook_(menu_, globalPos);
    else
        menu_->exec(globalPos);
}

void Scroller::settomin_Click() {
    // 0% means Min converted to int16, and 100% means Max.
    guarded("Set to 0%", [this] { assignValue(checkedInt16(minValue())); });
}

void Scroller::settomid_Click() {
    guarded("Set to 50%", [this] { assignValue(checkedInt16(tavrel::math::midpoint(bounds()))); });
}

void Scroller::settomax_Click() {
    guarded("Set to 100%", [this] { assignValue(max_); });
}

// ---------------------------------------------------------------------------------------
// Persisted properties

namespace {

// Any QVariant convertible to a whole number is accepted, so the text "7" gives 7, while 40000
// read for an int16_t key returns fallback.
template <typename T> T readNumber(const PropertyBag& bag, const char* key, T fallback) {
    // A value that does not fit the property's type keeps the default rather than wrapping.
    const QVariant v = bag.readProperty(QString::fromLatin1(key));
    if (!v.isValid()) return fallback;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return fallback;
    return static_cast<T>(n);
}

bool readBool(const PropertyBag& bag, const char* key) {
    const QVariant v = bag.readProperty(QString::fromLatin1(key));
    // A missing or unconvertible entry reads as true, which is also the default each bool property
    // is written against.
    if (!v.isValid()) return true;
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n != 0 : true;
}

// Colours are accepted both as unsigned values and in their signed 32-bit form.
uint32_t readColour(const PropertyBag& bag, const char* key, uint32_t fallback) {
    const QVariant v = bag.readProperty(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // Accepts -2147483648 through 4294967295; a negative value keeps its bit pattern, so -1 reads
    // as 0xFFFFFFFF.
    if (!v.isValid() || !ok || n < std::numeric_limits<int32_t>::min() ||
        n > std::numeric_limits<uint32_t>::max())
        return fallback;
    return static_cast<uint32_t>(n);
}

QPixmap readPicture(const PropertyBag& bag, const char* key) {
    // A missing or non-pixmap entry gives a null pixmap, which means no picture.
    return bag.readProperty(QString::fromLatin1(key)).value<QPixmap>();
}
} // namespace

// Sets fields directly, without checks, knob placement or Scroll; BackColor, AutoRedraw and both
// pictures keep their current values.
void Scroller::InitProperties() {
    direction_ = Horisontal;
    centerLine_ = true;
    holdMin(0);
    max_ = 32766;
    value_ = 0;
    centerLineColor_ = MidGrey;
    caption_.clear();
    menuEnabled_ = true;
}

// Apart from letPicture, which runs UpdateScroller early, fields are set directly and bypass the
// let* range checks, so a stored Value or Max is kept as read. The knob, layout and Scroll follow
// at the end.
void Scroller::ReadProperties(const PropertyBag& bag) {
    letPicture(readPicture(bag, "Picture"));
    backColor_ = readColour(bag, "BackColor", ButtonFace);
    autoRedraw_ = readBool(bag, "AutoRedraw");
    direction_ = readNumber<int32_t>(bag, "Direction", Horisontal) == Vertical ? Vertical : Horisontal;
    customKnob_ = readPicture(bag, "ScrollKnobPicture");
    centerLine_ = readBool(bag, "CenterLine");
    // Min keeps the type it was stored in; one without a numeric value stays at 0.
    const QVariant min = bag.readProperty(QStringLiteral("Min"), 0);
    holdMin(numberOf(min) ? min : QVariant(0));
    max_ = readNumber<int16_t>(bag, "Max", 32766);
    value_ = readNumber<int16_t>(bag, "Value", 0);
    centerLineColor_ = readColour(bag, "CenterLineColor", MidGrey);
    caption_ = bag.readProperty(QStringLiteral("Caption"), QString()).toString();
    menuEnabled_ = readBool(bag, "MenuEnabled");

    knob_->setToolTip(caption_);
    chooseKnob();
    UpdateScroller();
    placeKnobForValue();
}

// Pictures have no default to compare against, so a null one is removed explicitly. The other
// fields are written against their defaults, so equal values drop out of the bag.
void Scroller::WriteProperties(PropertyBag& bag) const {
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    if (!picture_.isNull())
        bag.writeProperty(key("Picture"), QVariant::fromValue(picture_));
    else
        bag.remove(key("Picture"));
    bag.writeProperty(key("BackColor"), QVariant::fromValue(backColor_), QVariant::fromValue(ButtonFace));
    bag.writeProperty(key("AutoRedraw"), autoRedraw_, true);
    bag.writeProperty(key("Direction"), static_cast<int32_t>(direction_), static_cast<int32_t>(Horisontal));
    if (!customKnob_.isNull())
        bag.writeProperty(key("ScrollKnobPicture"), QVariant::fromValue(customKnob_));
    else
        bag.remove(key("ScrollKnobPicture"));
    bag.writeProperty(key("CenterLine"), centerLine_, true);
    // Min goes out in the type it is held in; only a numeric zero counts as the default.
    if (min_.metaType().id() != QMetaType::QString && numberOf(min_) == 0.0)
        bag.remove(key("Min"));
    else
        bag.writeProperty(key("Min"), min_);
    // Max, Value and their defaults are all int16_t QVariants, so the types match and a default
    // value is left out.
    bag.writeProperty(key("Max"), QVariant::fromValue(max_), QVariant::fromValue(int16_t(32766)));
    bag.writeProperty(key("Value"), QVariant::fromValue(value_), QVariant::fromValue(int16_t(0)));
    bag.writeProperty(key("CenterLineColor"), QVariant::fromValue(centerLineColor_),
                      QVariant::fromValue(MidGrey));
    bag.writeProperty(key("Caption"), caption_, QString());
    bag.writeProperty(key("MenuEnabled"), menuEnabled_, true);
}
