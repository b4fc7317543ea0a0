#pragma once

// The level colour of the bank letters and crossfade indicators: a level
// shown as the text colour RGB(r, g, 0), r = a x b / 255 x c / 255 and
// g = a x b / 255 x c / 510, with a x b an integer product, the rest in double
// precision, r and g rounded half to even. Full level gives RGB(255, 128, 0),
// any factor at 0 black.

#include <QRgb>

#include <cstdint>

QRgb LevelColour(std::int32_t a, std::int32_t b, std::int32_t c);
