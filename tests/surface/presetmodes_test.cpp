// Input that arrives while the preset-mode switch yields: leaving single-preset
// mode writes the bank faders, whose handler yields, and the switch must end in
// two-preset mode as the key gives it, whatever key the operator pressed there.

#include "desk.h"

#include "tests/support/atyield.h"

namespace {

struct PresetModes : Desk {
    void SetUp() override { w.Form_Load(); }
};

TEST_F(PresetModes, InputAtTheYieldsOfLeavingSinglePresetModeWaitsForTheSwitch) {
    struct Case {
        const char* what;
        void (*input)(Lumivor&);
    };
    const Case cases[] = {
        {"a submaster key", [](Lumivor& l) { l.SubMCmd_Click(5); }},
        {"the submaster flash key", [](Lumivor& l) { l.SubFlash_Click(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.InitDesk();
        w.ShowMemory[3][9] = 200;
        w.ShowMemory[5][10] = 180;
        w.SubMCmd_Click(3); // on stage; the switch releases it first
        ASSERT_EQ(w.ActiveSubM, 3);

        const int yields = sim.pump().yields();
        AtYield input(sim, [&] { k.input(w); });
        w.SinglePreset_Click();
        EXPECT_GT(sim.pump().yields(), yields) << "the switch yields";
        EXPECT_FALSE(input.delivered());
        sim.pump().yield(); // the message loop, after the switch
        EXPECT_TRUE(input.delivered());

        EXPECT_EQ(w.SinglePresetMode, 0);
        EXPECT_EQ(w.ActiveSubM, 0);
        for (int s = 1; s <= SubmasterCount; ++s) {
            EXPECT_EQ(w.SubOn[s], 0) << s;
            EXPECT_EQ(w.SubMCmd[s]->Picture(), LampOff) << s;
        }
        EXPECT_EQ(w.SubFlashMode, 0);
        EXPECT_EQ(caption(w.Label1), "");
        EXPECT_EQ(w.OutputLevels[9], 0);
        EXPECT_EQ(w.OutputLevels[10], 0);
        EXPECT_EQ(w.BusyLock, 0);
    }
}

TEST_F(PresetModes, AConsoleResetAtTheReleaseOfLeavingSinglePresetModeEndsTheSwitch) {
    w.ShowMemory[3][9] = 200;
    w.Tempor->letValue(1);
    w.SubMCmd_Click(3);
    ASSERT_EQ(w.ActiveSubM, 3);

    // The switch first releases the submaster, on a timed fade; the operator resets
    // the console there and starts a chase on the fresh desk.
    sim.messageBoxes().setDefaultAnswer(platform::MsgResult::Yes);
    AtYield input(sim, [&] {
        w.ConsoleReset->trigger();
        w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 1, 1);
        w.ChaseBtn_MouseUp(1, PictureKey::LeftButton, 0, 1, 1);
    });
    w.SinglePreset_Click();
    ASSERT_TRUE(input.delivered());

    EXPECT_EQ(w.SinglePresetMode, 1) << "the reset desk stands";
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.SinglePreset->Picture(), LampOff);
}

} // namespace
