/*
 * Shared checks and snapshots for the chase and show fuzz targets. checkShow and checkChases
 * assert the ranges the console indexes with. Chases copies the six chase arrays so a read can be
 * compared with another, and forgetChases fills them with a marker before each read.
 */
#pragma once

// What the fuzz targets of the console's text files share: writing the bytes
// as a file, and the ranges the console indexes with.

#include "fuzzconsole.h"
#include "showvalues.h"

#include "console/legend.h"

namespace fuzz {

inline void checkShow(const Lumivor& w) {
    // Rows and columns count from 1, so index 0 is never checked.
    for (int row = 1; row <= ShowStoredRows; ++row) {
        for (int col = 1; col <= ChannelCount; ++col)
            FUZZ_CHECK(inRange(w.ShowMemory[row][col], 0, 255));
        // The fade-time column of each row is held to 0..900, not 0..255.
        FUZZ_CHECK(inRange(w.ShowMemory[row][ShowFadeTimeColumn], 0, 900));
    }
}

struct Chases {
    // decltype gives each copy the console's own array type, so the defaulted == compares element
    // by element.
    decltype(ConsoleState::ChaseBeginPage) beginPage, beginSub, endPage, endSub, rate, step;
    bool operator==(const Chases&) const = default;
};

inline Chases chasesOf(const Lumivor& w) {
    return {w.ChaseBeginPage, w.ChaseBeginSub, w.ChaseEndPage, w.ChaseEndSub, w.ChaseRate, w.ChaseStep};
}

inline void setChases(Lumivor& w, const Chases& c) {
    w.ChaseBeginPage = c.beginPage;
    w.ChaseBeginSub = c.beginSub;
    w.ChaseEndPage = c.endPage;
    w.ChaseEndSub = c.endSub;
    w.ChaseRate = c.rate;
    w.ChaseStep = c.step;
}

inline void checkChases(const Lumivor& w) {
    for (int k = 1; k <= ChaseCount; ++k) {
        FUZZ_CHECK(inRange(w.ChaseBeginPage[k], 1, PageCount));
        FUZZ_CHECK(inRange(w.ChaseEndPage[k], 1, PageCount));
        FUZZ_CHECK(inRange(w.ChaseBeginSub[k], 1, SubmasterCount));
        FUZZ_CHECK(inRange(w.ChaseEndSub[k], 1, SubmasterCount));
        FUZZ_CHECK(inRange(w.ChaseRate[k], 1, 255));
        // A chase starts one step before its first submaster.
        FUZZ_CHECK(w.ChaseStep[k] == w.ChaseBeginSub[k] - 1);
    }
}

inline void forgetChases(Lumivor& w) {
    for (int k = 1; k <= ChaseCount; ++k)
        w.ChaseBeginPage[k] = w.ChaseBeginSub[k] = w.ChaseEndPage[k] = w.ChaseEndSub[k] = w.ChaseRate[k] =
            w.ChaseStep[k] = -7;
}

} // namespace fuzz
