// Input that arrives while the console reset yields (its bank fader writes run
// their handler, which yields): it waits until the reset has finished, so the
// desk always ends in the reset state first.

#include "console_desk.h"

#include "tests/support/atyield.h"

namespace {

using namespace consoletest;

struct ResetInput : ConsoleDesk {};

TEST_F(ResetInput, AChaseStartedDuringTheResetWaitsForIt) {
    w.Form_Load();
    const int yields = sim.pump().yields();
    AtYield chase(sim, [&] { w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0); });
    w.InitDesk();
    EXPECT_GT(sim.pump().yields(), yields) << "the reset yields";
    EXPECT_FALSE(chase.delivered());
    EXPECT_EQ(w.SinglePresetMode, 1);
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(w.ChaseState, 0);
    EXPECT_EQ(w.BusyLock, 0);

    sim.pump().yield(); // the message loop, after the reset
    EXPECT_TRUE(chase.delivered());
    EXPECT_EQ(w.ChaseState, 1) << "the chase starts on the reset desk";
}

} // namespace
