#pragma once

// The fader's arithmetic, free of widgets: knob position from value and back, the
// set-menu midpoint and where a click or a keypad step puts the knob.
//
// An integral lower bound keeps the calculations in single precision; a lower bound
// held as text (or as a fraction) moves them to double precision. Every rounding is
// half to even.

#include "tavrel_global.h"

#include <cstdint>
#include <optional>

namespace tavrel::math {

enum class Precision { Single, Double };

// The range a calculation works with: the numeric value of Min, Max, and the precision
// that the type Min is held in asks for.
struct Bounds {
    double min = 0;
    int max = 32766;
    Precision precision = Precision::Single;
};

// Rounds half to even into a 16-bit integer; nullopt when the result does not fit.
TAVREL_EXPORT std::optional<int16_t> toInt16(double x);

// Knob position for a value: (value - min) * (travel / (max - min)), not clamped.
// nullopt when the span max - min is zero, or so small that the position overflows:
// the calculation fails and the knob stays put.
TAVREL_EXPORT std::optional<float> knobPosFromValue(int value, const Bounds& b, float travel);

// The value offset from min for a knob position, pos * ((max - min) / travel), not yet
// rounded. With zero travel the ratio cannot be formed and stays 0, so the offset is 0.
TAVREL_EXPORT double offsetFromKnob(float pos, const Bounds& b, float travel);

// (min + max) / 2 for "Set to 50%", not yet rounded.
TAVREL_EXPORT double midpoint(const Bounds& b);

// Knob position for a track click at p: centred on the click, or at an end when the
// click lies within half a knob length of it.
TAVREL_EXPORT float clickPos(float p, float knobLength, float trackLength);

// A dragged knob edge t kept inside the track.
TAVREL_EXPORT float clampToTrack(float t, float knobLength, float trackLength);

// The virtual click point of a keypad step: one pixel past the knob's far edge towards
// Max, one pixel before its near edge towards Min.
TAVREL_EXPORT float keypadPoint(float knobPos, float knobLength, bool towardsMax);

} // namespace tavrel::math
