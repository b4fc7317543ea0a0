// The console reset and New Show as step lists that finish as one: input that
// arrives while they yield (the reset's own yield after InitDesk, bank fader
// writes, which run their handler, which yields) waits until they have
// finished, and nothing of the desk before them survives.

#include "console_desk.h"

#include "editor/subeditor.h"
#include "tests/support/atyield.h"

#include <QAction>
#include <QFile>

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

// The reset through its menu item: a chase key clicked at its yield (timers run
// there on the fresh desk) starts the chase once the reset has finished, from
// the chase file as the reset stored it: every chase rate 1.
TEST_F(ResetInput, AChaseStartedAtTheResetsYieldStartsOnTheResetDesk) {
    {
        QFile chases(QStringLiteral("Chasefile"));
        ASSERT_TRUE(chases.open(QIODevice::WriteOnly));
        chases.write("1,1,1,4,8\r\n1,3,2,2,20\r\n3,1,3,24,5\r\n4,1,4,24,1\r\n5,1,5,24,1\r\n"
                     "6,1,6,24,1\r\n7,1,7,24,1\r\n8,1,8,24,1\r\n9,1,9,24,1\r\n");
    }
    w.Form_Load();
    ASSERT_EQ(w.ChaseRate[2], 20);
    sim.messageBoxes().setDefaultAnswer(platform::MsgResult::Yes);

    AtYield chase(sim, [&] {
        w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0);
        w.ChaseBtn_MouseUp(1, PictureKey::LeftButton, 0, 0, 0);
    });
    w.ConsoleReset->trigger();
    EXPECT_FALSE(chase.delivered()) << "the reset finishes first";
    sim.pump().yield(); // the message loop, after the reset
    ASSERT_TRUE(chase.delivered());

    EXPECT_EQ(w.ChaseState, 1);
    for (int k = 1; k <= ChaseCount; ++k)
        EXPECT_EQ(w.ChaseRate[k], 1) << "chase " << k;
    EXPECT_TRUE(readBytes(QStringLiteral("Chasefile")).startsWith("1,1,1,4,1\r\n1,3,2,2,1\r\n"));
}

// New Show: the editor asked for at one of its yields opens only once the new
// show stands, and so not at all, since the new show has no name yet.
TEST_F(ResetInput, TheEditorAskedForDuringNewShowWaitsForIt) {
    w.Form_Load();
    w.ShowMemory[1][9] = 200;
    sim.fileDialogs().enqueueChoice(QStringLiteral("gala.lvx"));
    w.SaveFileAs->trigger();
    ASSERT_EQ(w.Label2[50]->Caption(), QStringLiteral("gala.lvx"));
    sim.messageBoxes().setDefaultAnswer(platform::MsgResult::Yes);

    const int yields = sim.pump().yields();
    AtYield editor(sim, [&] { w.Editasub->trigger(); });
    w.Resetta->trigger(); // its save dialog is cancelled
    EXPECT_GT(sim.pump().yields(), yields) << "New Show yields";
    EXPECT_FALSE(editor.delivered());
    sim.pump().yield();
    ASSERT_TRUE(editor.delivered());

    EXPECT_EQ(w.Label2[50]->Caption(), QStringLiteral("none"));
    EXPECT_EQ(w.ShowMemory[1][9], 0);
    EXPECT_FALSE(w.SubEditForm);
    EXPECT_TRUE(w.isEnabled());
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
