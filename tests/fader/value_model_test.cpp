/*
 * Checks the Scroller's rules for assigning Value, Min and Max. At run time a breach throws
 * ScrollerError with a number and a description, and raises no Scroll. Range breaches still store
 * the refused value; a Value beyond 16 bits or a non-numeric Min is not stored. In design mode the
 * same breach shows its message and corrects the property instead. Each table case builds a
 * control, makes one assignment and compares the error, the resulting state and the Scroll values.
 */
#include "fixture.h"

#include "fader/propertybag.h"

#include <QVariant>

#include <functional>
#include <vector>

namespace {

// One assignment case: the starting state, the assignment, the expected error number and text (the
// shown message in design mode), and the state and Scroll values afterwards.
struct Assignment {
    const char* name;
    int min, max, value; // state before
    std::function<void(Scroller&)> assign;
    int error; // 0: accepted
    const char* text;
    int valueAfter;
    QVariant minAfter;
    int maxAfter;
    std::vector<int> scrolls;
};

// Compares only the value and the bounds; the caller checks errors and Scrolls.
void expectState(const Scroller& s, const Assignment& c) {
    EXPECT_EQ(s.Value(), c.valueAfter);
    EXPECT_EQ(s.Min(), c.minAfter);
    EXPECT_EQ(s.Max(), c.maxAfter);
}

} // namespace

TEST_F(ScrollerTest, RunTimeAssignmentsAndTheirErrors) {
    // An accepted Max below Value pulls Value down with one Scroll. A Min above Value pulls it up
    // with two. Setting the same Value again still raises Scroll.
    const Assignment cases[] = {
        {"same value again raises once",
         0,
         255,
         10,
         [](Scroller& s) { s.letValue(10); },
         0,
         "",
         10,
         0,
         255,
         {10}},
        {"value above Max",
         0,
         255,
         10,
         [](Scroller& s) { s.letValue(256); },
         2,
         "Value cannot be set bigger than Max !",
         256,
         0,
         255,
         {}},
        {"value below Min",
         5,
         255,
         10,
         [](Scroller& s) { s.letValue(4); },
         2,
         "Value cannot be set smaller than Min !",
         4,
         5,
         255,
         {}},
        {"value beyond 16 bits",
         0,
         255,
         10,
         [](Scroller& s) { s.letValue(40000); },
         6,
         "Overflow",
         10,
         0,
         255,
         {}},
        {"Max 32767",
         0,
         255,
         10,
         [](Scroller& s) { s.letMax(32767); },
         2,
         "ERROR! Can't set MAX above 32766",
         10,
         0,
         32767,
         {}},
        {"Max 32766, raised above Value",
         0,
         255,
         10,
         [](Scroller& s) { s.letMax(32766); },
         0,
         "",
         10,
         0,
         32766,
         {}},
        {"Max lowered below Value",
         0,
         255,
         200,
         [](Scroller& s) { s.letMax(100); },
         0,
         "",
         100,
         0,
         100,
         {100}},
        {"Max below Min + 1",
         10,
         255,
         50,
         [](Scroller& s) { s.letMax(10); },
         2,
         "ERROR! Cannot set MAX below (MIN + 1)",
         50,
         10,
         10,
         {}},
        {"Min negative",
         0,
         255,
         10,
         [](Scroller& s) { s.letMin(-1); },
         2,
         "ERROR! Cannot set min value to negative ! (below 0 )",
         10,
         -1,
         255,
         {}},
        {"Min above Max - 1",
         0,
         255,
         10,
         [](Scroller& s) { s.letMin(255); },
         2,
         "ERROR! Cannot set MIN above (MAX - 1)",
         10,
         255,
         255,
         {}},
        {"Min raised above Value",
         0,
         255,
         5,
         [](Scroller& s) { s.letMin(20); },
         0,
         "",
         20,
         20,
         255,
         {20, 20}},
        {"Min raised below Value", 0, 255, 50, [](Scroller& s) { s.letMin(20); }, 0, "", 50, 20, 255, {50}},
        {"Min as text",
         0,
         255,
         0,
         [](Scroller& s) { s.letMin(QStringLiteral("1")); },
         0,
         "",
         1,
         QStringLiteral("1"),
         255,
         {1, 1}},
        {"Min as text refused",
         0,
         255,
         0,
         [](Scroller& s) { s.letMin(QStringLiteral("255")); },
         2,
         "ERROR! Cannot set MIN above (MAX - 1)",
         0,
         QStringLiteral("255"),
         255,
         {}},
        {"Min not a number",
         0,
         255,
         10,
         [](Scroller& s) { s.letMin(QStringLiteral("abc")); },
         13,
         "Type mismatch",
         10,
         0,
         255,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller* s = fader(Scroller::Horisontal, c.min, c.max, 266, c.value);
        scrolls.clear();
        if (c.error == 0) {
            EXPECT_NO_THROW(c.assign(*s));
        } else {
            try {
                c.assign(*s);
                // A case with an error number must throw; reaching this line fails the case.
                ADD_FAILURE() << "not refused";
            } catch (const ScrollerError& e) {
                EXPECT_EQ(e.number(), c.error);
                EXPECT_EQ(e.description(), QString::fromLatin1(c.text));
            }
        }
        expectState(*s, c);
        EXPECT_EQ(scrolls, c.scrolls);
        // Refusals at run time show no message.
        EXPECT_TRUE(messages.isEmpty());
        delete s;
    }
}

TEST_F(ScrollerTest, DesignTimeShowsTheMessageAndCorrects) {
    // Corrections in design mode: 300 becomes Max 255, and 0 becomes Min 1. Min -3 becomes 0, and
    // Min 300 becomes Max − 1 = 254, with Value following. Max 32767 becomes 32766. Max 5, below
    // Min 10, becomes Min + 1 = 11, with Value following.
    const Assignment cases[] = {
        {"value above Max",
         0,
         255,
         10,
         [](Scroller& s) { s.letValue(300); },
         0,
         "Error! You cannot set value bigger than max ( 255 )",
         255,
         0,
         255,
         {255, 255}},
        {"value below Min",
         1,
         255,
         10,
         [](Scroller& s) { s.letValue(0); },
         0,
         "Error! You cannot set value smaller than min ( 1 )",
         1,
         1,
         255,
         {1, 1}},
        {"Min negative",
         0,
         255,
         10,
         [](Scroller& s) { s.letMin(-3); },
         0,
         "ERROR! Cannot set min value to negative ! (below 0 )",
         10,
         0,
         255,
         {10, 10}},
        {"Min above Max - 1",
         0,
         255,
         10,
         [](Scroller& s) { s.letMin(300); },
         0,
         "ERROR! Cannot set MIN above (MAX - 1)",
         254,
         254,
         255,
         {254, 254, 254}},
        {"Max 32767",
         0,
         255,
         10,
         [](Scroller& s) { s.letMax(32767); },
         0,
         "ERROR! Can't set MAX above 32766",
         10,
         0,
         32766,
         {}},
        {"Max below Min + 1",
         10,
         255,
         50,
         [](Scroller& s) { s.letMax(5); },
         0,
         "ERROR! Cannot set MAX below (MIN + 1)",
         11,
         10,
         11,
         {11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller* s = fader(Scroller::Horisontal, c.min, c.max, 266, c.value);
        scrolls.clear();
        messages.clear();
        // Design mode is set through a static call, so it is switched off after each assignment
        // and the following cases run under the run-time rules.
        Scroller::setDesignMode(true);
        EXPECT_NO_THROW(c.assign(*s));
        Scroller::setDesignMode(false);
        // Exactly one message per case, holding the case's text, and no exception.
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.text)});
        expectState(*s, c);
        EXPECT_EQ(scrolls, c.scrolls);
        delete s;
    }
}

TEST_F(ScrollerTest, DesignTimeCorrectionOfContradictoryBoundsEnds) {
    // Bounds read from a description are not checked; correcting one bound against the
    // other must not bounce between them forever.
    Scroller s(&host);
    PropertyBag bag;
    bag.writeProperty("Min", 10);
    bag.writeProperty("Max", 5);
    // Reading without checks leaves Min 10 above Max 5.
    s.ReadProperties(bag);
    Scroller::setDesignMode(true);
    // 7 is above Max 5, which is below Min 10, which is above Max: each bound is said once
    // more and the correction stops at Min.
    EXPECT_NO_THROW(s.letValue(7));
    EXPECT_EQ(messages, (QStringList{"Error! You cannot set value bigger than max ( 5 )",
                                     "Error! You cannot set value smaller than min ( 10 )",
                                     "Error! You cannot set value smaller than min ( 10 )",
                                     "Error! You cannot set value bigger than max ( 5 )"}));
    // The correction leaves Value at Min, 10.
    EXPECT_EQ(s.Value(), 10);
    // The later corrections put each bound back in range and leave the value alone.
    EXPECT_NO_THROW(s.letMin(-1));
    EXPECT_EQ(s.MinNumber(), 0);
    EXPECT_EQ(s.Value(), 10);
    EXPECT_NO_THROW(s.letMax(32767));
    EXPECT_EQ(s.Max(), 32766);
    EXPECT_EQ(s.MinNumber(), 0);
    EXPECT_EQ(s.Value(), 10);
    // Two more messages, one for each bound correction.
    EXPECT_EQ(messages.size(), 6);
    EXPECT_EQ(messages.last(), "ERROR! Can't set MAX above 32766");
}

TEST_F(ScrollerTest, AssignmentWhileDraggingIsStoredSilently) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 100);
    s->knobMouseDown(Qt::LeftButton, QPointF(5, 10));
    scrolls.clear();
    // During a drag, letValue stores 200 but neither moves the knob nor raises Scroll.
    s->letValue(200);
    EXPECT_EQ(s->Value(), 200);
    EXPECT_TRUE(scrolls.empty());
    EXPECT_FLOAT_EQ(s->knobPosition(), 100.0f);
    // Dragging can also be read as a Qt property.
    EXPECT_TRUE(s->property("Dragging").toBool());
}

TEST_F(ScrollerTest, QtPropertiesUseTheLetAccessors) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 0);
    scrolls.clear();
    // setProperty goes through letValue, so it raises Scroll; a refused value is still stored, and
    // the throw passes out of setProperty.
    EXPECT_TRUE(s->setProperty("Value", 3));
    EXPECT_EQ(scrolls, std::vector<int>{3});
    EXPECT_EQ(s->property("Value").toInt(), 3);
    EXPECT_THROW(s->setProperty("Value", 256), ScrollerError);
    EXPECT_EQ(s->property("Value").toInt(), 256);

    // Min keeps its text form through the property system as well.
    s->setProperty("Min", QStringLiteral("2"));
    EXPECT_EQ(s->property("Min"), QVariant(QStringLiteral("2")));
    EXPECT_EQ(s->MinNumber(), 2);
    s->setProperty("Direction", 1);
    EXPECT_EQ(s->Direction(), Scroller::Vertical);
    s->setProperty("Caption", QStringLiteral("Grand master"));
    // Caption becomes the tooltip of the knob widget.
    EXPECT_EQ(s->findChild<QWidget*>("Picture1")->toolTip(), QStringLiteral("Grand master"));
}

TEST_F(ScrollerTest, ZeroSpanKeepsTheKnobAndStillRaisesScroll) {
    Scroller s(&host);
    PropertyBag bag;
    bag.writeProperty("Min", 5);
    bag.writeProperty("Max", 5);
    bag.writeProperty("Value", 5);
    // Min equal to Max gives a zero span.
    s.ReadProperties(bag);
    const float before = s.knobPosition();
    std::vector<int> seen;
    QObject::connect(&s, &Scroller::Scroll, [&](int16_t v) { seen.push_back(v); });
    // setValue raises Scroll with the current value 5, and the knob stays put because no position
    // can be computed from a zero span.
    s.setValue();
    EXPECT_EQ(seen, std::vector<int>{5});
    EXPECT_FLOAT_EQ(s.knobPosition(), before);
}

TEST_F(ScrollerTest, RefusedHugeMinLeavesOperatorInputWorking) {
    Scroller* s = fader(Scroller::Horisontal, 0, 255, 266, 10);
    EXPECT_THROW(s->letMin(QVariant(qlonglong(1000000000000))), ScrollerError);
    scrolls.clear();
    // Neither conversion fits 16 bits: both steps are dropped and the click still ends in Scroll.
    s->trackMouseDown(Qt::LeftButton, QPointF(100, 10));
    EXPECT_EQ(scrolls, std::vector<int>{10});
    // Once a valid Min is set, MinNumber reads it back normally.
    s->letMin(0);
    EXPECT_EQ(s->MinNumber(), 0);
}
