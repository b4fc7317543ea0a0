#pragma once

// The main window is laid out in twips, the unit of its original design and
// of the positions that start-up and the mouse wheel work with. These two
// factors turn them into pixels of the window's client area; the horizontal
// one is smaller so the desk spreads over a wide screen.

#include <QPoint>
#include <QRect>

#include <cmath>

inline constexpr int TwipsPerPixelX = 12;
inline constexpr int TwipsPerPixelY = 16;

inline int twipsToPixelsX(int twips) {
    return static_cast<int>(std::nearbyint(double(twips) / TwipsPerPixelX));
}
inline int twipsToPixelsY(int twips) {
    return static_cast<int>(std::nearbyint(double(twips) / TwipsPerPixelY));
}
inline QPoint twipsToPixels(int x, int y) {
    return QPoint(twipsToPixelsX(x), twipsToPixelsY(y));
}

// A pixel stands for the twips under its centre.
inline QPoint pixelsToTwips(const QPoint& p) {
    return QPoint(static_cast<int>(std::floor((p.x() + 0.5) * TwipsPerPixelX)),
                  static_cast<int>(std::floor((p.y() + 0.5) * TwipsPerPixelY)));
}

// The pixels of one axis whose centres lie in the twips range first..last
// (inclusive): a control placed on them answers exactly to that range.
struct PixelSpan {
    int first;
    int count;
};

inline PixelSpan twipsSpanToPixels(int first, int last, int twipsPerPixel) {
    int p = static_cast<int>(std::ceil(double(first) / twipsPerPixel - 0.5));
    const int start = p;
    while (std::floor((p + 0.5) * twipsPerPixel) <= last)
        ++p;
    return PixelSpan{start, p - start};
}

inline QRect twipsRectToPixels(int left, int top, int right, int bottom) {
    const PixelSpan x = twipsSpanToPixels(left, right, TwipsPerPixelX);
    const PixelSpan y = twipsSpanToPixels(top, bottom, TwipsPerPixelY);
    return QRect(x.first, y.first, x.count, y.count);
}
