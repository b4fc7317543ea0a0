#pragma once

// The colours the console paints, written out as literals so that a test
// never takes its expectation from the console's own constants.

#include <QColor>

inline const QColor Grey(188, 188, 188), Teal(0, 128, 128), Orange(255, 127, 0), Red(255, 0, 0),
    Green(0, 255, 0), Blue(0, 155, 255);
