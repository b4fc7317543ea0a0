// Submaster flash: entering and leaving flash mode, holding and releasing a
// key, the flash level arithmetic, the channels a flash must not touch, and
// the refusals.

#include "recall_desk.h"

namespace {

// press and release send a submaster key's mouse down and up, with the left button unless stated.
struct Flash : RecallDesk {
    void press(int sub, std::int16_t button = PictureKey::LeftButton) {
        w.SubMCmd_MouseDown(static_cast<std::int16_t>(sub), button, 0, 0, 0);
    }
    void release(int sub, std::int16_t button = PictureKey::LeftButton) {
        w.SubMCmd_MouseUp(static_cast<std::int16_t>(sub), button, 0, 0, 0);
    }
};

TEST_F(Flash, FlashModeParksTheFadeTimeAndGivesItBackWithPageAndSubmaster) {
    // Submaster 5 on page 1 holds channel 1 at 200.
    store(1, 5, {{1, 200}});
    click(5);
    w.Tempor->letValue(4);
    // Entering flash mode parks the fade time: the fader drops to 0, 4 is saved, and submaster 5
    // is remembered.
    w.SubFlash_Click();

    EXPECT_EQ(w.SubFlashMode, 1);
    EXPECT_EQ(w.Tempor->Value(), 0);
    EXPECT_EQ(w.FadeTime, 0);
    EXPECT_EQ(w.SubFlashSavedTime, 4);
    EXPECT_EQ(w.FlashPrevSub, 5);
    EXPECT_EQ(w.SubMCmd[5]->Picture(), LampOff) << "the lamp goes dark";
    EXPECT_EQ(w.SubOn[5], 1) << "the submaster stays on stage";
    EXPECT_EQ(out(1), 200);
    EXPECT_EQ(w.SubFlash->Picture(), LampOn);
    EXPECT_EQ(w.NextBtn->Picture(), FrameOff);
    EXPECT_EQ(fore(w.Label2[22]), Orange);
    for (Legend* l : {w.Label2[8], w.Label2[47], w.Label116})
        EXPECT_EQ(fore(l), Teal) << l->objectName();
    w.Tempor->letValue(7);
    EXPECT_EQ(w.FadeTime, 0) << "the fade-time fader is ignored in flash mode";

    // Flashing on another page, then leaving: the saved page and submaster come back.
    w.PageBtn_Click(2);
    w.SubFlash_Click();
    EXPECT_EQ(w.SubFlashMode, 0);
    EXPECT_EQ(w.Tempor->Value(), 4);
    EXPECT_EQ(w.FadeTime, 4);
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(w.PageBtn[1]->Picture(), LampOn);
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(w.SubOn[5], 1);
    EXPECT_EQ(w.SubMCmd[5]->Picture(), LampOn);
    EXPECT_EQ(w.SubFlash->Picture(), LampOff);
    for (Legend* l : {w.Label2[22], w.Label2[8], w.Label2[47], w.Label116})
        EXPECT_EQ(fore(l), Grey) << l->objectName();
}

TEST_F(Flash, HeldKeyShowsItsSubmasterAndTheReleaseBringsBackTheLook) {
    // Each channel name tells how that channel behaves under the flash.
    constexpr int darkened = 1, lifted = 2, bankUp = 3, keyed = 4;
    store(1, 5, {{darkened, 200}, {lifted, 100}, {bankUp, 150}, {keyed, 60}});
    store(1, 3, {{darkened, 0}, {lifted, 255}, {bankUp, 255}, {keyed, 255}});
    store(2, 3, {{darkened, 90}});
    // With this bank fader, the channel stays at 100 whether or not submaster 3 is flashed.
    w.BancoA[bankUp]->letValue(155);
    // A channel switched on by hand keeps its own level, 77, through the press and the release.
    w.ChannelState[keyed] = ChannelOn;
    w.OutputLevels[keyed] = 77;
    click(5);
    w.SubFlash_Click();

    press(3);
    // A level of 0 stored in the flashed submaster darkens the channel, instead of leaving
    // submaster 5's 200.
    EXPECT_EQ(out(darkened), 0) << "an empty channel of the flashed submaster goes dark";
    EXPECT_EQ(out(lifted), 255);
    EXPECT_EQ(out(bankUp), 100);
    EXPECT_EQ(out(keyed), 77);
    EXPECT_EQ(fore(w.Label2[34]), Green);
    // The held key selects submaster 3 while submaster 5 stays on stage.
    EXPECT_EQ(w.ActiveSubM, 3);
    EXPECT_EQ(w.SubOn[3], 1);
    EXPECT_EQ(w.SubOn[5], 1);
    EXPECT_EQ(w.SubMCmd[3]->Picture(), LampFlash);

    release(3);
    EXPECT_EQ(out(darkened), 200);
    EXPECT_EQ(out(lifted), 100);
    EXPECT_EQ(out(bankUp), 100);
    EXPECT_EQ(out(keyed), 77);
    EXPECT_EQ(fore(w.Label2[34]), Grey);
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(w.SubOn[3], 0);
    EXPECT_EQ(w.SubOn[5], 1);
    EXPECT_EQ(w.SubMCmd[3]->Picture(), LampOff);
    EXPECT_EQ(w.SubMCmd[5]->Picture(), LampOff);

    // Another page flashes its own submaster.
    w.PageBtn_Click(2);
    press(3);
    // Page 2's submaster 3 gives 90 for this channel.
    EXPECT_EQ(out(darkened), 90);
    release(3);
    EXPECT_EQ(out(darkened), 200);
}

// Flash mode may end while a key is held (another finger on a chase key or the
// flash key): the release still takes the flash off the stage.
TEST_F(Flash, AReleaseAfterFlashModeEndedStillTakesTheFlashOff) {
    // whileHeld can be a plain function pointer because the lambdas below capture nothing.
    struct Case {
        const char* what;
        void (*whileHeld)(Lumivor&);
    };
    const Case cases[] = {
        {"the flash key", [](Lumivor& l) { l.SubFlash_Click(); }},
        {"a chase key's right press",
         [](Lumivor& l) {
             l.ChaseBtn_MouseDown(1, PictureKey::RightButton, 0, 0, 0);
             l.ChaseBtn_MouseUp(1, PictureKey::RightButton, 0, 0, 0);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // InitDesk resets the desk, so each case starts with no flash and no stored submasters.
        w.InitDesk();
        store(1, 5, {{1, 200}});
        store(1, 3, {{1, 0}, {2, 255}});
        click(5);
        w.SubFlash_Click();
        press(3);
        ASSERT_EQ(out(1), 0);
        ASSERT_EQ(out(2), 255);
        k.whileHeld(w);
        ASSERT_EQ(w.SubFlashMode, 0);
        release(3);
        EXPECT_EQ(out(1), 200);
        // Submaster 5 holds nothing for channel 2, so the channel goes back to 0.
        EXPECT_EQ(out(2), 0);
        EXPECT_EQ(fore(w.Label2[34]), Grey);
        EXPECT_EQ(w.SubOn[3], 0);
        EXPECT_EQ(w.SubMCmd[3]->Picture(), LampOff);
    }
}

TEST_F(Flash, LinkKeyDuringAFlashLeavesLinkOffWhenFlashModeEndsOnNoSubmaster) {
    store(1, 3, {{1, 200}});
    store(1, 5, {{1, 90}});
    struct Case {
        const char* what;
        int selected; // the submaster on when flash mode came on, 0 none
        int faderOfSelected;
    };
    const Case cases[] = {
        {"none was selected", 0, 0},
        {"the selected one is below full", 5, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.InitDesk();
        // All faders are at zero, so only the flash could light anything.
        w.RegMaster->letValue(0);
        for (int s = 1; s <= SubmasterCount; ++s)
            w.SubM[s]->letValue(0);
        if (k.selected > 0) click(k.selected);
        w.SubFlash_Click();
        // The fader of the remembered submaster is moved after flash mode starts.
        if (k.selected > 0) w.SubM[k.selected]->letValue(k.faderOfSelected);
        press(3);
        ASSERT_EQ(w.ActiveSubM, 3) << "the held flash selects its submaster";

        // The link key ends flash mode first, which selects the submaster of before.
        w.SottoMast_Click();
        EXPECT_EQ(w.SubFlashMode, 0);
        EXPECT_EQ(w.ActiveSubM, k.selected);
        EXPECT_EQ(w.AssignSub, 0);
        EXPECT_EQ(w.LinkActive, 0);
        EXPECT_EQ(w.SottoMast->Picture(), LampOff);
        release(3);
        // After the release no channel stays assigned.
        for (int c = 1; c <= ChannelCount; ++c)
            ASSERT_EQ(w.ChannelState[c], ChannelFree) << "channel " << c;
        EXPECT_EQ(w.AllLight[1]->Picture(), ChannelKeyOff);
    }
}

TEST_F(Flash, FlashLevelScalesByGrandMasterSubmasterMasterAndFader) {
    struct Case {
        const char* what;
        int stored, grand, subMaster, fader, output;
    };
    // Fader values read inverted, level = 255 - value. For grand 200 and fader 200: 200 × 200/255
    // × 200/255 ≈ 123.0. For submaster master 128: 200 × 128/255 ≈ 100.4, giving 100.
    const Case cases[] = {
        {"submaster master at 128", 200, 0, 127, 0, 100},
        {"grand 200, fader 200", 200, 55, 0, 55, 123},
        {"fader 190: 126.7 to the nearest level", 170, 0, 0, 65, 127},
        {"fader at zero", 200, 0, 0, 255, 0},
        {"blackout", 255, 255, 0, 0, 0},
    };
    // Flash mode is entered once, and each case presses and releases within it.
    w.SubFlash_Click();
    for (const Case& k : cases) {
        store(1, 6, {{9, k.stored}});
        w.Master->letValue(k.grand);
        w.RegMaster->letValue(k.subMaster);
        w.SubM[6]->letValue(k.fader);
        // A level already on the channel, overwritten by the press.
        w.OutputLevels[9] = 44;
        press(6);
        EXPECT_EQ(out(9), k.output) << k.what;
        release(6);
    }
}

TEST_F(Flash, ReleaseWithNothingOnStageGoesBackToTheSubmasterSide) {
    store(1, 2, {{1, 180}, {2, 180}});
    w.BancoA[2]->letValue(205); // channel 2 has a preset level
    w.MemoryA[1] = 33;
    w.EditBuffer[1] = 100;
    w.EditBuffer[2] = 100;
    w.SubFlash_Click();
    // No submaster was on when flash mode came on, so none is remembered.
    ASSERT_EQ(w.FlashPrevSub, 0);
    press(2);
    EXPECT_EQ(out(1), 180);
    release(2);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.SubOn[2], 0);
    // With no submaster to return to, channel 1 takes its memory level of 33.
    EXPECT_EQ(out(1), 33);
    // Channel 1's edit level is raised to 255, while channel 2's stays 100.
    EXPECT_EQ(w.EditBuffer[1], 255);
    EXPECT_EQ(w.EditBuffer[2], 100);
    // Channel 2 follows its bank fader: 255 - 205 = 50.
    EXPECT_EQ(out(2), 50);
}

TEST_F(Flash, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        // Pointers to members let one table set flags of three widths, and each case uses exactly
        // one of them.
        std::uint8_t ConsoleState::*byteFlag;
        std::int16_t ConsoleState::*wordFlag;
        std::int32_t ConsoleState::*longFlag;
        int on, off;
    };
    // In two-preset mode the refusing value is 0 and the allowed one is 1, unlike the other flags.
    const Case cases[] = {
        {"busy", &ConsoleState::BusyLock, nullptr, nullptr, 1, 0},
        {"chase definition", nullptr, &ConsoleState::ChaseState, nullptr, 3, 0},
        {"chase running", nullptr, &ConsoleState::ChaseState, nullptr, 1, 0},
        {"two-preset mode", nullptr, &ConsoleState::SinglePresetMode, nullptr, 0, 1},
        {"programming mode", nullptr, nullptr, &ConsoleState::ProgramMode, 1, 0},
    };
    for (const Case& k : cases) {
        if (k.byteFlag) w.*k.byteFlag = static_cast<std::uint8_t>(k.on);
        if (k.wordFlag) w.*k.wordFlag = static_cast<std::int16_t>(k.on);
        if (k.longFlag) w.*k.longFlag = k.on;
        // Not even link mode or memo time are switched off.
        w.AssignSub = 1;
        w.SubTimer = 1;
        w.SubFlash_Click();
        EXPECT_EQ(w.SubFlashMode, 0) << k.what;
        EXPECT_EQ(w.AssignSub, 1) << k.what;
        EXPECT_EQ(w.SubTimer, 1) << k.what;
        EXPECT_EQ(w.SubFlash->Picture(), LampOff) << k.what;
        w.AssignSub = 0;
        w.SubTimer = 0;
        // Restoring the allowed value lets the next case be refused only by its own flag.
        if (k.byteFlag) w.*k.byteFlag = static_cast<std::uint8_t>(k.off);
        if (k.wordFlag) w.*k.wordFlag = static_cast<std::int16_t>(k.off);
        if (k.longFlag) w.*k.longFlag = k.off;
    }

    store(1, 4, {{1, 200}});
    w.SubFlash_Click();
    // A right press does nothing in flash mode.
    press(4, PictureKey::RightButton);
    EXPECT_EQ(out(1), 0) << "the right button does not flash";
    EXPECT_EQ(w.SubOn[4], 0);
    w.BusyLock = 1;
    press(4);
    EXPECT_EQ(out(1), 0) << "no flash while busy";
    w.BusyLock = 0;
    press(4);
    ASSERT_EQ(out(1), 200);
    w.BusyLock = 1;
    // A release refused while busy leaves the flash on stage, and a later left release still takes
    // it off.
    release(4);
    EXPECT_EQ(out(1), 200) << "a refused release leaves the flash on";
    EXPECT_EQ(w.SubOn[4], 1);
    EXPECT_EQ(fore(w.Label2[34]), Green);
    w.BusyLock = 0;
    // A right release is ignored as well.
    release(4, PictureKey::RightButton);
    EXPECT_EQ(out(1), 200);
    release(4);
    EXPECT_EQ(out(1), 0);
}

TEST_F(Flash, PressDuringAChasePickLightsTheKey) {
    // ChaseState 3 is the chase definition, as named in the refusal table.
    w.ChaseState = 3;
    press(7, PictureKey::RightButton);
    EXPECT_EQ(w.SubMCmd[7]->Picture(), LampOff);
    press(7);
    // The left press only lights the key, and the submaster is not switched on.
    EXPECT_EQ(w.SubMCmd[7]->Picture(), LampOn);
    EXPECT_EQ(w.SubOn[7], 0);
}

} // namespace
