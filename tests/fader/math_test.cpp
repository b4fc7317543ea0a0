#include "fader/scrollermath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrel::math;

namespace {
const Bounds kSingle0to255{0, 255, Precision::Single};
}

TEST(ScrollerMath, ToInt16RoundsHalfToEvenAndRefusesWhatDoesNotFit) {
    struct Case {
        double in;
        std::optional<int16_t> out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.5, 0},       {1.5, 2},     {2.5, 2},         {-0.5, 0},     {-1.5, -2},
        {94.5, 94},     {106.5, 106}, {32767.4, 32767}, {32767.5, {}}, {-32768.5, -32768},
        {-32769.0, {}}, {nan, {}},    {inf, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt16(c.in), c.out) << c.in;
}

TEST(ScrollerMath, KnobPositionFromValue) {
    // 255 steps over 510 pixels: two pixels per step.
    EXPECT_FLOAT_EQ(*knobPosFromValue(2, kSingle0to255, 510), 4.0f);
    // Min 1..255 over 254 pixels: Min at the near end, Max at the far end.
    const Bounds oneTo255{1, 255, Precision::Single};
    EXPECT_FLOAT_EQ(*knobPosFromValue(1, oneTo255, 254), 0.0f);
    EXPECT_FLOAT_EQ(*knobPosFromValue(255, oneTo255, 254), 254.0f);
    // Not clamped: a value outside the range lies outside the track.
    EXPECT_FLOAT_EQ(*knobPosFromValue(300, kSingle0to255, 255), 300.0f);
    // A zero span cannot be divided by; the caller leaves the knob where it is.
    EXPECT_FALSE(knobPosFromValue(5, Bounds{5, 5, Precision::Single}, 100));
    EXPECT_FALSE(knobPosFromValue(5, Bounds{5, 5, Precision::Double}, 100));
    // Nor a span so small that the position does not fit single precision.
    EXPECT_FALSE(knobPosFromValue(1, Bounds{4.4e-39, 0, Precision::Double}, 27));
    EXPECT_FALSE(knobPosFromValue(1, Bounds{1e-300, 0, Precision::Double}, 27));
}

TEST(ScrollerMath, KnobPositionPrecisionFollowsTheTypeOfMin) {
    // 3 x (6 / 5): single precision gives 3.60000014, double precision 3.5999999.
    EXPECT_EQ(*knobPosFromValue(3, Bounds{0, 5, Precision::Single}, 6), 3.60000014f);
    EXPECT_EQ(*knobPosFromValue(3, Bounds{0, 5, Precision::Double}, 6),
              static_cast<float>(3.0 * (6.0 / 5.0)));
    EXPECT_NE(3.60000014f, static_cast<float>(3.0 * (6.0 / 5.0)));
}

TEST(ScrollerMath, OffsetFromKnob) {
    // Ratio 0.5: pos 5 gives 2.5 (rounds to 2), pos 7 gives 3.5 (rounds to 4).
    EXPECT_EQ(toInt16(offsetFromKnob(5, kSingle0to255, 510)), 2);
    EXPECT_EQ(toInt16(offsetFromKnob(7, kSingle0to255, 510)), 4);
    // Where single and double precision land on opposite sides of a half.
    EXPECT_EQ(toInt16(offsetFromKnob(147, Bounds{0, 2, Precision::Single}, 196)), 2);
    EXPECT_EQ(toInt16(offsetFromKnob(147, Bounds{0, 2, Precision::Double}, 196)), 1);
    EXPECT_EQ(toInt16(offsetFromKnob(183, Bounds{0, 2, Precision::Single}, 244)), 1);
    EXPECT_EQ(toInt16(offsetFromKnob(183, Bounds{0, 2, Precision::Double}, 244)), 2);
    // Zero travel: no ratio, offset 0, never inf or NaN.
    for (auto p : {Precision::Single, Precision::Double}) {
        const double o = offsetFromKnob(0, Bounds{0, 255, p}, 0);
        EXPECT_TRUE(std::isfinite(o));
        EXPECT_EQ(o, 0.0);
    }
}

TEST(ScrollerMath, MidpointRoundsHalfToEven) {
    EXPECT_EQ(toInt16(midpoint(Bounds{0, 255, Precision::Single})), 128);
    EXPECT_EQ(toInt16(midpoint(Bounds{1, 100, Precision::Single})), 50);
    EXPECT_EQ(toInt16(midpoint(Bounds{1, 100, Precision::Double})), 50);
    EXPECT_EQ(toInt16(midpoint(Bounds{2, 5, Precision::Single})), 4);
}

TEST(ScrollerMath, WhereAClickOrKeypadStepPutsTheKnob) {
    struct Case {
        float p, knob, track, pos;
    };
    const Case cases[] = {
        {100, 11, 266, 94.5f}, // centred on the click
        {5.4f, 11, 266, 0},    // within half a knob of the near end
        {5.5f, 11, 266, 0},    // exactly half a knob: centred, at 0
        {261, 11, 266, 255},   // within half a knob of the far end
        {260.5f, 11, 266, 255}, {260, 11, 266, 254.5f}, {-3, 11, 266, 0}, {500, 11, 266, 255},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(clickPos(c.p, c.knob, c.track), c.pos) << c.p;

    // Keypad + on the default horizontal knob at pos 0: one pixel past its far edge,
    // so the knob lands at 6.5 before it snaps to its value.
    EXPECT_FLOAT_EQ(clickPos(keypadPoint(0, 11, true), 11, 266), 6.5f);
    EXPECT_FLOAT_EQ(keypadPoint(100, 11, false), 99.0f);
}

TEST(ScrollerMath, DraggedKnobStaysInsideTheTrack) {
    EXPECT_FLOAT_EQ(clampToTrack(-0.5f, 11, 266), 0);
    EXPECT_FLOAT_EQ(clampToTrack(0, 11, 266), 0);
    EXPECT_FLOAT_EQ(clampToTrack(120.25f, 11, 266), 120.25f);
    EXPECT_FLOAT_EQ(clampToTrack(255, 11, 266), 255);
    EXPECT_FLOAT_EQ(clampToTrack(255.5f, 11, 266), 255);
}
