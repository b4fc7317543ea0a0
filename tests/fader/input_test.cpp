/*
 * Drives the Scroller through operator input and host changes: knob drags, track clicks, keypad
 * steps, the right-click set menu, raw widget events, resizing, direction switches and knob
 * pictures. Each test checks Value, the knob position and the Scroll values the fixture collects
 * in scrolls. Controls come from the fixture's fader helper, given a direction, Min, Max, track
 * length and start value. The track length minus the knob length is the travel the range is spread
 * over, so 266 pixels with the default 11-pixel knob gives one pixel per step on 0..255. A drag
 * needs knobMouseDown before knobMouseMove and ends on knobMouseUp.
 */
#include "fixture.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <variant>
#include <vector>

namespace {

// Moves the pointer, during a drag, to x (horizontal) or y (vertical) in the control.
void dragTo(Scroller& s, float along) {
    // The move point is relative to the knob, so subtracting the knob's current near edge turns a
    // track coordinate into a knob one; the other coordinate is fixed at 5.
    const QRectF k = s.knobGeometry();
    if (s.Direction() == Scroller::Vertical)
        s.knobMouseMove(QPointF(5, along - k.top()));
    else
        s.knobMouseMove(QPointF(along - k.left(), 5));
}

// Looks up a set-menu action by its object name, such as settomin, settomid or settomax; findChild
// returns null when no action has that name.
QAction* item(Scroller& s, const char* name) {
    return s.setMenu()->findChild<QAction*>(QString::fromLatin1(name));
}

// Builds a mouse event at a widget-local point, maps it to a global position, and delivers it
// synchronously, so the widget's own handlers have run before the call returns.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

} // namespace

// A press and release at the same place keeps value 40 and raises no Scroll; only a move raises
// it.
TEST_F(ScrollerTest, PressAndReleaseWithoutMovingChangesNothing) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 40);
    scrolls.clear();
    s->knobMouseDown(Qt::LeftButton, QPointF(3, 10));
    EXPECT_TRUE(s->Dragging());
    s->knobMouseUp(Qt::LeftButton);
    EXPECT_FALSE(s->Dragging());
    EXPECT_TRUE(scrolls.empty());
    EXPECT_EQ(s->Value(), 40);
}

TEST_F(ScrollerTest, DragRaisesScrollOncePerMoveAndKnobFollowsThePointer) {
    // 255 steps over 510 pixels: a one-pixel move is half a step.
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 521, 5);
    // Value 5 at two pixels per step puts the knob at 10.
    ASSERT_FLOAT_EQ(s->knobPosition(), 10);
    s->knobMouseDown(Qt::LeftButton, QPointF(3, 10)); // grab point 3 pixels into the knob
    // Cleared after the press so that only the Scrolls from the moves are compared.
    scrolls.clear();

    struct Step {
        float pointer; // pointer x in the control
        float knob;    // where the knob then stands
        int value;
    };
    // Each pointer x minus the 3-pixel grab gives the knob position, clamped to 0..510. Half of
    // that position, rounded half to even, gives the value: for example 17 − 3 = 14, and 14 × 0.5
    // = 7. In the 2000 and -500 rows the knob stops at the track ends and the value at Max and
    // Min.
    const Step steps[] = {
        {14, 11, 6}, // 5.5 rounds to 6; the knob is not snapped to 12
        {14, 11, 6}, // no movement: Scroll all the same
        {15, 12, 6}, // less than a step: value unchanged, still one Scroll
        {17, 14, 7}, // 7
        {2000, 510, 255}, {-500, 0, 0},
    };
    std::vector<int> expected;
    for (const auto& st : steps) {
        dragTo(*s, st.pointer);
        expected.push_back(st.value);
        EXPECT_FLOAT_EQ(s->knobPosition(), st.knob) << st.pointer;
        EXPECT_EQ(s->Value(), st.value) << st.pointer;
    }
    // One Scroll per move, in order, even when neither the knob nor the value changed.
    EXPECT_EQ(scrolls, expected);

    // Dropped off its value's exact place, the knob stays there.
    dragTo(*s, 14);
    scrolls.clear();
    // Releasing raises no Scroll and does not snap the knob to 12, the exact place of value 6.
    s->knobMouseUp(Qt::LeftButton);
    EXPECT_TRUE(scrolls.empty());
    EXPECT_FLOAT_EQ(s->knobPosition(), 11);
    // Without a drag, moves do nothing.
    dragTo(*s, 100);
    EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollerTest, VerticalDragReachesMinAtTopAndMaxAtBottom) {
    // With Min 1 and a travel of 254, each pixel is one step, and value 1 puts the knob at the
    // top, position 0.
    Scroller* s = fader(Scroller::Vertical, 1, 255, 265, 1); // travel 254
    ASSERT_FLOAT_EQ(s->knobPosition(), 0);
    s->knobMouseDown(Qt::LeftButton, QPointF(10, 4));
    scrolls.clear();
    // A pointer far past either end clamps the knob to 254 or 0, giving Max 255 and then Min 1.
    dragTo(*s, 1000);
    EXPECT_EQ(s->Value(), 255);
    EXPECT_FLOAT_EQ(s->knobPosition(), 254);
    dragTo(*s, -1000);
    EXPECT_EQ(s->Value(), 1);
    EXPECT_FLOAT_EQ(s->knobPosition(), 0);
    EXPECT_EQ(scrolls, (std::vector<int>{255, 1}));
    // Any button up ends the drag.
    s->knobMouseUp(Qt::RightButton);
    EXPECT_FALSE(s->Dragging());
}

// Each case applies its Min after construction, so Min may be a number or text, and then sets the
// start value again under that Min. A click centres the knob on the clicked point. A keypad step
// acts as a click one pixel past the knob's far edge for + or before its near edge for −. The knob
// then snaps to the place of the resulting value.
TEST_F(ScrollerTest, TrackClickAndKeypadStep) {
    struct Case {
        const char* name;
        Scroller::Dix dir;
        QVariant min;
        int max, length, start;
        std::variant<float, int> action; // click point, or key code
        std::vector<int> scrolls;
        float knobAfter;
    };
    const auto H = Scroller::Horisontal;
    const auto V = Scroller::Vertical;
    const int plus = Scroller::KeyAdd, minus = Scroller::KeySubtract;
    // A click at 100 minus half the knob gives 94.5, which rounds half to even to 94. Keypad +
    // from 100 clicks at 112, giving 106.5 and so 106. Keypad − clicks at 99, giving 93.5 and so
    // 94. A click within half a knob of an end puts the knob at that end.
    const Case cases[] = {
        {"click centres the knob", H, 0, 255, 266, 0, 100.0f, {94, 94, 94}, 94},
        {"click near the far end", H, 0, 255, 266, 0, 262.0f, {255, 255, 255}, 255},
        {"click near the near end", H, 0, 255, 266, 200, 3.0f, {0, 0, 0}, 0},
        {"keypad +", H, 0, 255, 266, 100, plus, {106, 106, 106}, 106},
        {"keypad -", H, 0, 255, 266, 100, minus, {94, 94, 94}, 94},
        {"keypad + from the near end", H, 0, 255, 266, 0, plus, {6, 6, 6}, 6},
        {"vertical keypad + moves down", V, 1, 255, 265, 1, plus, {6, 7, 7}, 6},
        {"vertical keypad + at the far end", V, 1, 255, 265, 255, plus, {254, 255, 255}, 254},
        {"vertical keypad -", V, 1, 255, 265, 100, minus, {92, 93, 93}, 92},
        {"offset below Min is refused", V, 1, 255, 265, 100, 2.0f, {1, 1}, 0},
        {"other keys do nothing", H, 0, 255, 266, 100, 43, {}, 100},
        // pos 147 of 196 over a span of 2: 1.5 in single precision, 1.4999... in double.
        {"integral Min: single precision", H, 0, 2, 207, 0, 152.5f, {2, 2, 2}, 196},
        {"Min as text: double precision", H, QStringLiteral("0"), 2, 207, 0, 152.5f, {1, 1, 1}, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller* s = fader(c.dir, 0, c.max, c.length, c.start);
        s->letMin(c.min);
        s->letValue(c.start);
        scrolls.clear();
        if (std::holds_alternative<float>(c.action)) {
            const float p = std::get<float>(c.action);
            // Clicks are given along the track; the cross coordinate 10 lies inside the 21-pixel
            // track.
            s->trackMouseDown(Qt::LeftButton, c.dir == V ? QPointF(10, p) : QPointF(p, 10));
        } else {
            s->keyDown(std::get<int>(c.action));
        }
        EXPECT_EQ(scrolls, c.scrolls);
        EXPECT_FLOAT_EQ(s->knobPosition(), c.knobAfter);
        delete s;
    }
}

TEST_F(ScrollerTest, SetMenuAssignsOnce) {
    struct Case {
        QVariant min;
        int max;
        const char* item;
        int value;
    };
    // Mid is the midpoint rounded half to even: 0..255 gives 127.5 and so 128, while 1..100 gives
    // 50.5 and so 50. A text Min "1" gives the same results as the number 1.
    const Case cases[] = {
        {0, 255, "settomid", 128},
        {1, 100, "settomid", 50},
        {QStringLiteral("1"), 100, "settomid", 50},
        {1, 100, "settomin", 1},
        {QStringLiteral("1"), 100, "settomin", 1},
        {1, 100, "settomax", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Scroller* s = fader(Scroller::Horisontal, 0, c.max, 266, 30);
        s->letMin(c.min);
        scrolls.clear();
        const char* name = c.item;
        // menuChoice receives the menu when it is shown. This one triggers the case's action by
        // name, so the right-click below opens the menu and assigns the value in one step.
        menuChoice = [s, name](QMenu*) { item(*s, name)->trigger(); };
        s->trackMouseDown(Qt::RightButton, QPointF(100, 10));
        EXPECT_EQ(s->Value(), c.value);
        // Exactly one Scroll, carrying the assigned value.
        EXPECT_EQ(scrolls, std::vector<int>{c.value});
        delete s;
    }
}

TEST_F(ScrollerTest, SetMenuItemsAndWhenItOpens) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 30);
    QMenu* menu = s->setMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("file"));
    EXPECT_EQ(menu->title(), QStringLiteral("File"));
    QStringList texts, names;
    for (QAction* a : menu->actions()) {
        texts << a->text();
        names << a->objectName();
    }
    EXPECT_EQ(texts, (QStringList{"Set to 0%", "Set to 50%", "Set to 100%"}));
    EXPECT_EQ(names, (QStringList{"settomin", "settomid", "settomax"}));

    // Right-button presses on the track and on the knob each open the menu while MenuEnabled is
    // true. When it is false neither does, but ShowSetMenu still opens it.
    s->trackMouseDown(Qt::RightButton, QPointF(100, 10));
    s->knobMouseDown(Qt::RightButton, QPointF(3, 3));
    EXPECT_EQ(menusShown, 2);
    s->letMenuEnabled(false);
    s->trackMouseDown(Qt::RightButton, QPointF(100, 10));
    s->knobMouseDown(Qt::RightButton, QPointF(3, 3));
    EXPECT_EQ(menusShown, 2);
    s->ShowSetMenu();
    EXPECT_EQ(menusShown, 3);
    // Closing the menu without a choice changes nothing.
    EXPECT_EQ(s->Value(), 30);
    EXPECT_FALSE(s->Dragging());
}

TEST_F(ScrollerTest, WidgetEventsReachTheHandlers) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 100);
    // The knob is a child widget named Picture1; mouse events sent to it must reach the knob
    // handlers.
    auto* knob = s->findChild<QWidget*>("Picture1");
    ASSERT_NE(knob, nullptr);
    scrolls.clear();
    send(knob, QEvent::MouseButtonPress, QPointF(3, 10), Qt::LeftButton, Qt::LeftButton);
    // A 10-pixel move at one pixel per step takes the knob and value from 100 to 110.
    send(knob, QEvent::MouseMove, QPointF(13, 10), Qt::NoButton, Qt::LeftButton);
    send(knob, QEvent::MouseButtonRelease, QPointF(13, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(scrolls, std::vector<int>{110});
    EXPECT_FALSE(s->Dragging());

    scrolls.clear();
    // Only a plus carrying the keypad modifier counts as a keypad step. From 110 it clicks at 122,
    // centring the knob at 116.5 and giving value 116. The same key from the main keyboard does
    // nothing.
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    QApplication::sendEvent(s, &plus);
    EXPECT_EQ(scrolls, (std::vector<int>{116, 116, 116}));
    scrolls.clear();
    QKeyEvent mainPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QApplication::sendEvent(s, &mainPlus);
    EXPECT_TRUE(scrolls.empty());

    // A left press on the control itself is a track click: 200 − 5.5 = 194.5, which rounds to 194.
    send(s, QEvent::MouseButtonPress, QPointF(200, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(s->Value(), 194);
}

// The host sizing the control, shown or hidden (Qt holds back a hidden widget's
// resize events until it is shown): the rules apply when the size is set.
TEST_F(ScrollerTest, ResizePlacesTheKnobAndCorrectsATooShortTrack) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        Scroller* h = fader(Scroller::Horisontal, 0, 255, 266, 100);
        Scroller* v = fader(Scroller::Vertical, 0, 255, 266, 7);
        h->setVisible(!hidden);
        v->setVisible(!hidden);
        scrolls.clear();
        // A travel of 510 doubles the pixels per step, so value 100 moves the knob to 200, and
        // Scroll is raised once with the unchanged value.
        h->resize(521, 21); // travel 510
        EXPECT_EQ(scrolls, std::vector<int>{100});
        EXPECT_FLOAT_EQ(h->knobPosition(), 200);

        scrolls.clear();
        h->resize(5, 21); // narrower than its knob: widened back, a resize of its own
        EXPECT_EQ(h->width(), 11);
        EXPECT_EQ(scrolls, (std::vector<int>{100, 100}));

        scrolls.clear();
        // A vertical track shorter than the 11-pixel knob is lengthened to 11 in the same way,
        // keeping its position.
        v->setGeometry(3, 4, 21, 4);
        EXPECT_EQ(v->geometry(), QRect(3, 4, 21, 11));
        EXPECT_EQ(scrolls, (std::vector<int>{7, 7}));

        // The cross size follows the knob.
        scrolls.clear();
        v->resize(60, 266);
        EXPECT_EQ(v->size(), QSize(21, 266));
        EXPECT_EQ(scrolls, (std::vector<int>{7, 7}));
        // The travel along the track is still 255, so value 7 keeps the knob at 7.
        EXPECT_FLOAT_EQ(v->knobPosition(), 7);

        // Showing it later handles nothing twice.
        scrolls.clear();
        h->show();
        v->show();
        EXPECT_TRUE(scrolls.empty());
        EXPECT_EQ(h->width(), 11);
    }
}

TEST_F(ScrollerTest, DirectionSwitchTurnsTheTrackAndTheDefaultKnob) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 100);
    // The switch swaps the track's width and height and replaces the default knob with the one for
    // the new direction. Value 100 stays at knob position 100, and the knob stays flush with the
    // cross edge.
    s->letDirection(Scroller::Vertical);
    EXPECT_EQ(s->size(), QSize(21, 266));
    EXPECT_EQ(s->ScrollKnobPicture().size(), QSize(21, 11));
    EXPECT_FLOAT_EQ(s->knobPosition(), 100);
    EXPECT_FLOAT_EQ(s->knobGeometry().left(), 0);
    EXPECT_EQ(s->Value(), 100);

    s->letDirection(Scroller::Horisontal);
    EXPECT_EQ(s->size(), QSize(266, 21));
    EXPECT_EQ(s->ScrollKnobPicture().size(), QSize(11, 21));
    EXPECT_FLOAT_EQ(s->knobPosition(), 100);
    EXPECT_FLOAT_EQ(s->knobGeometry().top(), 0);

    // The same direction again keeps the track.
    s->letDirection(Scroller::Horisontal);
    EXPECT_EQ(s->size(), QSize(266, 21));
}

TEST_F(ScrollerTest, DefaultKnobsAreRaisedGreyButtons) {
    // White and black form the outer bevel on the top/left and bottom/right edges, light and dark
    // grey form the inner one, and the face is the middle grey.
    const QRgb W = qRgb(255, 255, 255), B = qRgb(0, 0, 0), L = qRgb(223, 223, 223), D = qRgb(127, 127, 127),
               F = qRgb(191, 191, 191);
    struct Px {
        int x, y;
        QRgb c;
    };
    // Built without fader, so it keeps the default knob; the same pixel positions, scaled by the
    // knob's size, are checked for both directions.
    Scroller s(&host);
    for (auto dir : {Scroller::Horisontal, Scroller::Vertical}) {
        s.letDirection(dir);
        const QImage img = s.ScrollKnobPicture().toImage();
        const int w = img.width(), h = img.height();
        EXPECT_EQ(QSize(w, h), dir == Scroller::Horisontal ? QSize(11, 21) : QSize(21, 11));
        const Px pixels[] = {
            {0, 0, W},         {w / 2, 0, W},     {0, h / 2, W},     {w - 1, 0, B}, // top-right: dark wins
            {0, h - 1, B},     {w - 1, h - 1, B}, {w / 2, h - 1, B}, {w - 1, h / 2, B}, {1, 1, L},
            {w / 2, 1, L},     {1, h / 2, L},     {w - 2, 1, D},     {1, h - 2, D},     {w - 2, h - 2, D},
            {w / 2, h - 2, D}, {w - 2, h / 2, D}, {w / 2, h / 2, F}, {2, 2, F},         {w - 3, h - 3, F},
        };
        for (const auto& p : pixels)
            EXPECT_EQ(img.pixel(p.x, p.y), p.c) << dir << " " << p.x << "," << p.y;
    }
}

TEST_F(ScrollerTest, CustomKnobPicture) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 100);
    QPixmap custom(15, 31);
    custom.fill(Qt::red);
    // The wider, taller custom knob resizes the track across it and shortens the travel to 266 −
    // 15 = 251.
    s->letScrollKnobPicture(custom);
    EXPECT_EQ(s->ScrollKnobPicture().size(), QSize(15, 31));
    EXPECT_EQ(s->height(), 31); // the track fits the knob across
    // That size change placed the knob for the longer knob's shorter travel.
    EXPECT_FLOAT_EQ(s->knobPosition(), 98.431373f); // 100 x 251 / 255

    // A custom knob survives a direction switch.
    s->letDirection(Scroller::Vertical);
    // After the switch to vertical, the custom knob's 15-pixel width sets the track's width.
    EXPECT_EQ(s->ScrollKnobPicture().size(), QSize(15, 31));
    EXPECT_EQ(s->width(), 15);

    // Removing it brings back the default knob of the current direction.
    s->letScrollKnobPicture(QPixmap());
    EXPECT_EQ(s->ScrollKnobPicture().size(), QSize(21, 11));
    EXPECT_EQ(s->width(), 21);
}
