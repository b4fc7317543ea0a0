#pragma once

// The chase timer's period for a rate 1..255: rate x 100 / 255 x 50 ms, kept in
// whole milliseconds, never below 200 ms.

#include <algorithm>
#include <cmath>
#include <cstdint>

inline double chaseInterval(int rate) {
    const auto product = static_cast<std::int16_t>(rate * 100);
    return std::max(200.0, std::nearbyint(product / 255.0 * 50.0));
}
