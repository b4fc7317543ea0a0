#pragma once

// Scroller: the slider control that every fader of the console is. A track with a movable
// knob picture, horizontal or vertical, whose position is a 16-bit Value between Min and
// Max. Every assignment of Value raises Scroll synchronously, before it returns, even when
// the number does not change; only while the operator drags the knob is it silent.

#include "propertybag.h"
#include "scrollermath.h"
#include "tavrel_global.h"

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>

class QMenu;
class ScrollerKnob;

// A refused assignment. The refused number is already stored when this is thrown.
class TAVREL_EXPORT ScrollerError : public std::exception {
public:
    static constexpr int OutOfRange = 2;
    // A number that does not fit the 16-bit property (the caller's conversion fails).
    static constexpr int Overflow = 6;
    // A Min that is neither a number nor a text holding one.
    static constexpr int TypeMismatch = 13;

    ScrollerError(int number, QString description);

    int number() const noexcept { return number_; }
    QString description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString description_;
    QByteArray what_;
};

class TAVREL_EXPORT Scroller : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap Picture READ Picture WRITE letPicture)
    Q_PROPERTY(uint BackColor READ BackColor WRITE letBackColor)
    Q_PROPERTY(bool AutoRedraw READ AutoRedraw WRITE letAutoRedraw)
    Q_PROPERTY(Dix Direction READ Direction WRITE letDirection)
    Q_PROPERTY(QPixmap ScrollKnobPicture READ ScrollKnobPicture WRITE letScrollKnobPicture)
    Q_PROPERTY(bool CenterLine READ CenterLine WRITE letCenterLine)
    Q_PROPERTY(bool MenuEnabled READ MenuEnabled WRITE letMenuEnabled)
    Q_PROPERTY(QVariant Min READ Min WRITE letMin)
    Q_PROPERTY(int Max READ Max WRITE letMax)
    Q_PROPERTY(int Value READ Value WRITE letValue)
    Q_PROPERTY(uint CenterLineColor READ CenterLineColor WRITE letCenterLineColor)
    Q_PROPERTY(QString Caption READ Caption WRITE letCaption)
    Q_PROPERTY(bool Dragging READ Dragging)

public:
    enum Dix { Horisontal = 0, Vertical = 1 };
    Q_ENUM(Dix)

    // Key codes of the numeric keypad keys that step the knob.
    static constexpr int KeyAdd = 107;
    static constexpr int KeySubtract = 109;

    // Colours are 32-bit 0x00BBGGRR values; with the top bit set they name a system colour.
    static constexpr uint32_t ButtonFace = 0x8000000f;
    static constexpr uint32_t MidGrey = 0x808080;

    explicit Scroller(QWidget* parent = nullptr);
    ~Scroller() override;

    // Read accessors.
    QPixmap Picture() const { return picture_; }
    uint32_t BackColor() const { return backColor_; }
    bool AutoRedraw() const { return autoRedraw_; }
    Dix Direction() const { return direction_; }
    QPixmap ScrollKnobPicture() const; // what the knob shows: the default knob when none is set
    bool CenterLine() const { return centerLine_; }
    bool MenuEnabled() const { return menuEnabled_; }
    QVariant Min() const { return min_; } // as held: an integer, or a text such as "1"
    int16_t Max() const { return max_; }
    int16_t Value() const { return value_; }
    uint32_t CenterLineColor() const { return centerLineColor_; }
    QString Caption() const { return caption_; }
    bool Dragging() const { return dragging_; }

    // Numeric value of Min, rounded half to even.
    int MinNumber() const;

    // Write accessors. letValue, letMin and letMax throw ScrollerError when they refuse.
    void letPicture(const QPixmap& picture);
    void letBackColor(uint32_t colour);
    void letAutoRedraw(bool on);
    void letDirection(Dix direction);
    void letScrollKnobPicture(const QPixmap& picture);
    void letCenterLine(bool on);
    void letMenuEnabled(bool on);
    void letMin(const QVariant& min);
    void letMax(int max);
    void letValue(int value);
    void letCenterLineColor(uint32_t colour);
    void letCaption(const QString& caption);

    // Sizing by the host. Qt holds back the resize event of a hidden widget
    // until it is shown; these apply the size rules (a track shorter than the
    // knob is lengthened, the cross size follows the knob, the knob is placed
    // for Value and Scroll raised) at once, shown or not. Call them on the
    // Scroller: through a QWidget pointer, a hidden control applies them only
    // when it is shown.
    void resize(int w, int h) { resize(QSize(w, h)); }
    void resize(const QSize& size);
    void setGeometry(int x, int y, int w, int h) { setGeometry(QRect(x, y, w, h)); }
    void setGeometry(const QRect& rect);

    // Redraws the track and centres the knob across it.
    void UpdateScroller();
    // Places the knob for the current Value and raises Scroll.
    void setValue();
    // Pops up the set menu at the pointer, whatever MenuEnabled holds.
    void ShowSetMenu();
    // Recomputes Value from where the knob stands (after a drag move, click or keypad step).
    void UpdateValueFromKnob();

    // Persisted properties.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Operator input. The widget's own events land here; each is an entry point that lets
    // no exception escape.
    void knobMouseDown(Qt::MouseButton button, QPointF inKnob);
    void knobMouseMove(QPointF inKnob);
    void knobMouseUp(Qt::MouseButton button);
    void trackMouseDown(Qt::MouseButton button, QPointF at);
    void keyDown(int keyCode);
    void settomin_Click();
    void settomid_Click();
    void settomax_Click();

    // Geometry in pixels of the client area.
    float trackLength() const;
    float knobLength() const;
    float knobPosition() const; // knob's near edge along the track, 0..travel
    QRectF knobGeometry() const;
    QMenu* setMenu() const { return menu_; }

    // Design time: refused assignments show a message and are corrected instead of
    // failing. Off (run time) unless the host says otherwise.
    static void setDesignMode(bool on);
    static bool designMode();
    // Shows design-time messages; the default is a warning box with an OK button.
    // An empty function restores the default.
    static void setMessageHook(std::function<void(const QString&)> hook);
    // Pops up the set menu; choosing an item triggers its action. The default runs the
    // menu modally at the given global position. An empty function restores the default.
    static void setMenuHook(std::function<void(QMenu*, const QPoint&)> hook);

    // The colour a 32-bit colour value stands for.
    static QColor toQColor(uint32_t colour);

signals:
    // Raised with a copy of Value.
    void Scroll(int16_t newValue);
    // A persisted property changed, so the host may save the window description.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ScrollerKnob;

    bool vertical() const { return direction_ == Vertical; }
    double minValue() const;
    void holdMin(const QVariant& min);
    tavrel::math::Bounds bounds() const;
    float travel() const { return trackLength() - knobLength(); }

    void assignValue(int16_t value);
    void assignMin(const QVariant& min);
    void assignMax(int16_t max);
    // Refuses at run time; at design time shows the message and says whether to correct.
    bool outOfRange(const QString& text, const QString& designText);
    void markChanged(const char* name);

    void placeKnobForValue();
    void setKnobAlong(float pos);
    void moveKnob();
    void chooseKnob();
    void applySize(QSize size);
    void handleResize();
    void trackClick(float p);
    void keypadStep(bool towardsMax);
    void showMenuAt(const QPoint& globalPos);

    template <typename F> void guarded(const char* where, F&& f);

    QPixmap picture_;
    uint32_t backColor_ = ButtonFace;
    bool autoRedraw_ = true;
    Dix direction_ = Horisontal;
    QPixmap customKnob_;     // the custom knob picture, none when the default knob is used
    QPixmap defaultKnob_[2]; // [Horisontal], [Vertical]
    bool centerLine_ = true;
    bool menuEnabled_ = true;
    QVariant min_ = 0;
    double minNumber_ = 0.0; // min_'s number
    bool minIntegral_ = true; // min_ holds an integer
    int16_t max_ = 32766;
    int16_t value_ = 0;
    uint32_t centerLineColor_ = MidGrey;
    QString caption_;

    bool dragging_ = false;
    float dragStartX_ = 0;
    float dragStartY_ = 0;
    float dragKnobLeft_ = 0;
    int dragKnobTop_ = 0;

    ScrollerKnob* knob_ = nullptr;
    float knobLeft_ = 0; // fractional knob edges; the knob widget shows them rounded
    float knobTop_ = 0;

    bool lineDrawn_ = false;
    QLineF line_;
    QColor lineColour_;

    QSize handledSize_;
    int correcting_ = 0; // depth of design-time corrections in progress
    QMenu* menu_ = nullptr;
};
