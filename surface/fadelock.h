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

// The submaster faders and the submaster master refuse a move while a timed
// recall, chase step or A/B fade owns the output; a running transition keeps
// its two sides also when its fade time went to 0 meanwhile.
inline bool SubmasterMovesLocked(const ConsoleState& s) {
    return s.BusyLock == 1 && (s.FadeTime > 0 || s.XfadeTime > 0 || s.SubFadeRunning == 1);
}
