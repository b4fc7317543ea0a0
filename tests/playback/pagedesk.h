#pragma once

// A console after its reset, on the simulated services: single-preset mode,
// channel group 1, page 1, no submaster selected, masters full, fade time 0,
// readouts in percent. Helpers fill the show memory and press the keys.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "platform/joystick_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/colours.h"
#include "tests/support/printers.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace pagetest {

inline int row(int page, int sub) {
    return (page - 1) * SubmasterCount + sub;
}

struct PageDesk : ::testing::Test {
    platform::SimulatedServices sim;
    platform::joystick::ScopedSimulation joy; // none plugged unless a test plugs one
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();
    Lumivor& w = *console;

    PageDesk() {
        w.InitDesk();
        w.Grad = 1;
    }

    // Submaster sub of page gets level(c) on every channel and a stored fade time.
    template <typename Level> void storeRow(int page, int sub, Level level, int seconds = 0) {
        for (int c = 1; c <= ChannelCount; ++c)
            w.ShowMemory[row(page, sub)][c] = static_cast<std::int16_t>(level(c));
        w.ShowMemory[row(page, sub)][ShowFadeTimeColumn] = static_cast<std::int16_t>(seconds);
    }
    // A recognisable row: channel c holds (page * 7 + sub * 3 + c) mod 200 + 20.
    void storePattern(int page, int sub, int seconds = 0) {
        storeRow(
            page, sub, [page, sub](int c) { return (page * 7 + sub * 3 + c) % 200 + 20; }, seconds);
    }
    int pattern(int page, int sub, int c) const { return (page * 7 + sub * 3 + c) % 200 + 20; }

    void nextDown() { w.NextBtn_MouseDown(PictureKey::LeftButton, 0, 0, 0); }
    void nextUp() { w.NextBtn_MouseUp(PictureKey::LeftButton, 0, 0, 0); }
    void fadeTime(int seconds) { w.Tempor->letValue(seconds); }

    int pageLit() const {
        int lit = 0;
        for (int p = 1; p <= PageCount; ++p)
            if (w.PageBtn[p]->Picture() == LampOn) lit = lit == 0 ? p : -1;
        return lit;
    }

    static QColor fore(const Legend* l) { return l->ForeColor(); }
};

} // namespace pagetest
