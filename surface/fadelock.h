#pragma once

// A timed fade holds the desk while it runs: a submaster fade, or a chase,
// with a fade time, or a timed A/B crossfade. The grand master and the
// blackout key refuse while it holds.

#include "console/state.h"

inline bool TimedFadeRunning(const ConsoleState& s) {
    return ((s.SubFadeRunning == 1 || s.ChaseState == 1) && s.FadeTime > 0) ||
           (s.XfadeRunning == 1 && s.XfadeTime > 0);
}
