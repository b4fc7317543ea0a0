/*
 * Implements the fader's widget-free arithmetic: turning a value into a knob position and back,
 * rounding into 16 bits, and placing the knob for a click, a drag or a keypad step. Each value
 * conversion branches on Bounds::precision: Single forms its quotient and product in float, Double
 * in double.
 */
#include "scrollermath.h"

#include <cmath>
#include <limits>

namespace tavrel::math {

std::optional<int16_t> toInt16(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    // Under the default rounding mode nearbyint rounds half to even, so 2.5 gives 2 and 3.5 gives
    // 4.
    const double r = std::nearbyint(x);
    // The range is checked after rounding, so 32767.4 fits but 32767.5 rounds to 32768 and is
    // refused.
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<float> knobPosFromValue(int value, const Bounds& b, float travel) {
    if (b.precision == Precision::Single) {
        // The integral differences are exact in double; the quotient and the product are
        // the single-precision operations.
        const double span = b.max - b.min;
        if (span == 0) return std::nullopt;
        // With min 0, max 100 and travel 50 the quotient is 0.5, so value 40 places the knob at
        // 20.
        const float quotient = travel / static_cast<float>(span);
        return static_cast<float>(value - b.min) * quotient;
    }
    const double span = b.max - b.min;
    if (span == 0) return std::nullopt;
    const double quotient = static_cast<double>(travel) / span;
    const double pos = (value - b.min) * quotient;
    // A span so small (a fractional Min next to Max) that the position overflows
    // single precision fails like a zero span.
    if (!(std::abs(pos) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(pos);
}

double offsetFromKnob(float pos, const Bounds& b, float travel) {
    if (b.precision == Precision::Single) {
        const double span = b.max - b.min;
        // A zero travel would divide by zero, so the ratio falls back to 0.
        const float ratio = travel != 0.0f ? static_cast<float>(span) / travel : 0.0f;
        return pos * ratio;
    }
    const double ratio = travel != 0.0f ? (b.max - b.min) / static_cast<double>(travel) : 0.0;
    return static_cast<double>(pos) * ratio;
}

double midpoint(const Bounds& b) {
    // The sum is formed in double, then converted to float and halved in float.
    if (b.precision == Precision::Single) return static_cast<float>(b.min + b.max) / 2.0f;
    return (b.min + b.max) / 2.0;
}

float clickPos(float p, float knobLength, float trackLength) {
    const float half = knobLength / 2.0f;
    // A 10-pixel knob on a 100-pixel track clicked at 97 would overrun the end, so it goes to 90.
    if (p + half > trackLength) return trackLength - knobLength;
    if (p - half < 0.0f) return 0.0f;
    return p - half;
}

float clampToTrack(float t, float knobLength, float trackLength) {
    if (t < 0.0f) return 0.0f;
    if (t + knobLength > trackLength) return trackLength - knobLength;
    return t;
}

float keypadPoint(float knobPos, float knobLength, bool towardsMax) {
    return towardsMax ? knobPos + knobLength + 1.0f : knobPos - 1.0f;
}

} // namespace tavrel::math
