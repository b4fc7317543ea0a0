// The console reset as one step list: input that arrives while it yields (its
// bank fader writes run their handler, which yields) waits until it has
// finished, and nothing of the desk before it survives.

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

// What the recalled submaster left on its side does not outlive a reset: a
// later mix of that side (here a submaster flash over an empty stage) lights nothing.
TEST_F(ResetInput, AResetLeavesNoSubmasterLevelBehind) {
    w.Form_Load();
    w.ShowMemory[1][9] = 200;
    w.SubMCmd_Click(1);
    ASSERT_EQ(w.OutputLevels[9], 200);
    w.InitDesk();
    ASSERT_EQ(w.OutputLevels[9], 0);

    w.SubFlash_Click();
    w.SubMCmd_MouseDown(2, PictureKey::LeftButton, 0, 0, 0);
    w.SubMCmd_MouseUp(2, PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.OutputLevels[9], 0);
    EXPECT_EQ(w.MemoryA[9], 0);
}

} // namespace
