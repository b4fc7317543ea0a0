#pragma once

// A timed fade holds the desk while it runs: a submaster fade, or a chase,
// with a fade time, or a timed A/B crossfade. The grand master and the
// blackout key refuse while it holds.
//
// Input reaches a running transition only inside its fade loop (a cut does not
// yield), and a fade time changed there only changes the pace of that fade: it
// stays a timed fade, so a running transition counts whatever the time is now.

#include "console/state.h"

inline bool TimedFadeRunning(const ConsoleState& s) {
    return s.SubFadeRunning == 1 || s.XfadeRunning == 1 || (s.ChaseState == 1 && s.FadeTime > 0);
}
