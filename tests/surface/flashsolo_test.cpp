// Holding a channel key: the flash at the flash-master level, solo darkening
// the other channels, what the release puts back, and the refusals.

#include "keys.h"

#include "tests/support/atyield.h"

namespace {

using FlashSolo = KeyDesk;

// Runs once at flash level 200 and once at 0, so even a zero flash is written to the channel. The
// previous 40 waits in FlashSave until the release copies it back and clears the slot to 0.
TEST_F(FlashSolo, HeldKeyShowsTheFlashLevelAndTheReleasePutsTheLevelBack) {
    for (int flash : {200, 0}) {
        singlePreset();
        w.FlashLevel = flash;
        w.GrandMaster = 100; // the masters do not scale the flash
        w.OutputLevels[5] = 40;
        press(5);
        EXPECT_EQ(w.OutputLevels[5], flash);
        EXPECT_EQ(w.FlashSave[5], 40);
        EXPECT_EQ(face(5), ChannelKeyOn);
        EXPECT_EQ(number(5), Green);
        release(5);
        EXPECT_EQ(w.OutputLevels[5], 40);
        EXPECT_EQ(w.FlashSave[5], 0);
        EXPECT_EQ(face(5), ChannelKeyOff);
        EXPECT_EQ(number(5), Grey);
    }
}

TEST_F(FlashSolo, SoloDarkensEveryOtherChannelButTheJoysticksUntilRelease) {
    singlePreset();
    w.Solo_Click();
    w.FlashLevel = 255;
    w.OutputLevels[1] = 100;
    w.OutputLevels[2] = 50;
    w.OutputLevels[40] = 30; // another group
    w.ChannelState[40] = ChannelOn;
    w.OutputLevels[9] = 80;
    w.ChannelState[9] = ChannelPan;
    w.OutputLevels[10] = 70;
    w.ChannelState[10] = ChannelTilt;

    // The press writes the flash level 255 to channel 1 and 0 to every other channel, in any
    // group, that is not on a joystick axis.
    press(1);
    EXPECT_EQ(w.OutputLevels[1], 255);
    EXPECT_EQ(w.OutputLevels[2], 0);
    EXPECT_EQ(w.OutputLevels[40], 0);
    EXPECT_EQ(w.OutputLevels[9], 80);
    EXPECT_EQ(w.OutputLevels[10], 70);
    w.OutputLevels[2] = 99; // written by another source during the hold
    w.OutputLevels[9] = 81; // the joystick keeps driving its channel

    // The release restores the levels held at the press. Channel 2 goes back to 50 over the 99
    // written meanwhile, while joystick channel 9, never taken, keeps its 81.
    release(1);
    EXPECT_EQ(w.OutputLevels[1], 100);
    EXPECT_EQ(w.OutputLevels[2], 50);
    EXPECT_EQ(w.OutputLevels[40], 30);
    EXPECT_EQ(w.OutputLevels[9], 81);
    // No saved level remains in any slot once the only held key is up.
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.FlashSave[c], 0) << c;
}

TEST_F(FlashSolo, TwoPresetLowerKeyFlashesTheChannelAboveAndRepaintsBothByState) {
    struct Case {
        std::uint8_t state;
        KeyFace face;
        QColor colour;
    };
    const Case cases[] = {
        {ChannelFree, ChannelKeyOff, Grey},
        {ChannelOn, ChannelKeyOn, Green},
        {ChannelLinked, ChannelKeySub, Red},
    };
    for (const Case& k : cases) {
        twoPreset();
        w.FlashLevel = 180;
        w.ChannelState[4] = k.state;
        w.OutputLevels[4] = 12;
        // In two-preset mode key 20 is the lower-row key of channel 4 (20 − 16). The flash lands
        // on channel 4, channel 20 stays at 0, and both keys of channel 4 light.
        press(20);
        EXPECT_EQ(w.OutputLevels[4], 180) << int(k.state);
        EXPECT_EQ(w.OutputLevels[20], 0) << int(k.state);
        for (int key : {4, 20})
            EXPECT_EQ(face(key), ChannelKeyOn) << int(k.state) << " key " << key;
        // The release restores 12 and repaints both keys from the channel's state, as the case
        // table gives it.
        release(20);
        EXPECT_EQ(w.OutputLevels[4], 12) << int(k.state);
        for (int key : {4, 20}) {
            EXPECT_EQ(face(key), k.face) << int(k.state) << " key " << key;
            EXPECT_EQ(number(key), k.colour) << int(k.state) << " key " << key;
        }
        // singlePreset and twoPreset leave ChannelState alone, so channel 4 is freed by hand
        // before the next case.
        w.ChannelState[4] = ChannelFree;
    }
}

TEST_F(FlashSolo, RefusedPressesAndReleasesChangeNothing) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        std::int16_t button;
    };
    const Case cases[] = {
        {"right button", [](Lumivor&) {}, PictureKey::RightButton},
        {"on/off mode", [](Lumivor& l) { l.AssignOnOff = 1; }, PictureKey::LeftButton},
        {"pan mode", [](Lumivor& l) { l.AssignPan = 1; }, PictureKey::LeftButton},
        {"tilt mode", [](Lumivor& l) { l.AssignTilt = 1; }, PictureKey::LeftButton},
        {"link mode", [](Lumivor& l) { l.AssignSub = 1; }, PictureKey::LeftButton},
        {"pan channel", [](Lumivor& l) { l.ChannelState[3] = ChannelPan; }, PictureKey::LeftButton},
        {"tilt channel", [](Lumivor& l) { l.ChannelState[3] = ChannelTilt; }, PictureKey::LeftButton},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }, PictureKey::LeftButton},
        {"chase being defined", [](Lumivor& l) { l.ChaseState = 2; }, PictureKey::LeftButton},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }, PictureKey::LeftButton},
        {"programme moves faders", [](Lumivor& l) { l.FaderLock = 1; }, PictureKey::LeftButton},
    };
    for (const Case& k : cases) {
        singlePreset();
        w.Solo_Click();
        w.FlashLevel = 255;
        w.OutputLevels[3] = 33;
        w.OutputLevels[4] = 44;
        // No handler paints LampFlash here, so finding it unchanged shows that both the press and
        // the release returned before repainting.
        w.AllLight[3]->setPicture(LampFlash);
        k.set(w);
        w.AllLight_MouseDown(3, k.button, 0, 0, 0);
        EXPECT_EQ(w.OutputLevels[3], 33) << k.what;
        EXPECT_EQ(w.OutputLevels[4], 44) << k.what;
        EXPECT_EQ(face(3), LampFlash) << k.what;
        // Changed during the refused hold, so that a release which restored the earlier 33 would
        // show.
        w.OutputLevels[3] = 35;
        w.AllLight_MouseUp(3, k.button, 0, 0, 0);
        EXPECT_EQ(w.OutputLevels[3], 35) << k.what;
        EXPECT_EQ(face(3), LampFlash) << k.what;
        EXPECT_EQ(w.FlashSave[3], 0) << k.what;
        // The setup helpers reset none of these flags or channel 3. AssignSolo is zeroed so that
        // the next case's Solo_Click turns solo on rather than off.
        w.AssignOnOff = w.AssignPan = w.AssignTilt = w.AssignSub = 0;
        w.AssignSolo = 0;
        w.BusyLock = w.FaderLock = 0;
        w.ChaseState = 0;
        w.ChannelState[3] = ChannelFree;
    }
}

// Whatever changes while a key is held, its release gives back exactly what its
// press took: the channels it saved, as it saved them.
TEST_F(FlashSolo, AReleaseUndoesWhatItsOwnPressDid) {
    struct Case {
        const char* what;
        bool soloAtPress;
        void (*whileHeld)(Lumivor&);
    };
    const Case cases[] = {
        {"solo came on", false, [](Lumivor& l) { l.Solo_Click(); }},
        {"solo went off", true, [](Lumivor& l) { l.Solo_Click(); }},
        {"on/off mode came on", false, [](Lumivor& l) { l.OnOffBtn_Click(); }},
        {"on/off mode came on in solo", true, [](Lumivor& l) { l.OnOffBtn_Click(); }},
        {"another group shown", true, [](Lumivor& l) { l.PageChoise_Click(2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        singlePreset();
        w.FlashLevel = 255;
        // Fader values are the inverse of levels, as the asserts confirm: 255 − 215 = 40 and 255 −
        // 205 = 50.
        w.BancoA[5]->letValue(215);
        w.BancoA[2]->letValue(205);
        ASSERT_EQ(w.OutputLevels[5], 40);
        ASSERT_EQ(w.OutputLevels[2], 50);
        if (k.soloAtPress) w.Solo_Click();
        press(5);
        ASSERT_EQ(w.OutputLevels[5], 255);
        k.whileHeld(w);
        release(5);
        EXPECT_EQ(w.OutputLevels[5], 40);
        EXPECT_EQ(w.OutputLevels[2], 50);
        EXPECT_EQ(w.FlashSave[5], 0);
        EXPECT_EQ(w.FlashSave[2], 0);
        // Key 5's face is checked only while ChannelOffset is 0, which leaves the case that shows
        // another group out of this check.
        if (w.ChannelOffset == 0) {
            EXPECT_EQ(face(5), ChannelKeyOff);
        }
        // The cases toggle solo and on/off mode, and singlePreset resets neither.
        w.AssignSolo = w.AssignOnOff = 0;
    }
}

// A reset clears the saved levels: the key held through it puts nothing back,
// but it does not stay lit.
TEST_F(FlashSolo, AKeyHeldThroughAResetIsRepaintedOnRelease) {
    w.Form_Load();
    w.FlashLevel = 255;
    w.BancoA[5]->letValue(215);
    press(5);
    ASSERT_EQ(face(5), ChannelKeyOn);
    w.InitDesk();
    w.AllLight[5]->setPicture(ChannelKeyOn); // as the press left it
    release(5);
    EXPECT_EQ(face(5), ChannelKeyOff);
    // Channel 5 ends at 0 rather than the 40 its fader gave before the press, so the release
    // restored nothing after InitDesk.
    EXPECT_EQ(w.OutputLevels[5], 0);
}

TEST_F(FlashSolo, AReleaseDuringATimedRecallIsNotRefused) {
    w.Form_Load();
    w.FlashLevel = 255;
    w.BancoA[5]->letValue(215);
    // Submaster 1's memory holds 200 for channel 9, which SubMCmd_Click(1) brings up.
    w.ShowMemory[1][9] = 200;
    w.Tempor->letValue(1);
    press(5);
    // The release is handed to AtYield so that it runs at a yield of the simulated pump while the
    // recall is still in progress, not after it.
    AtYield releaseKey(
        sim, [&] { release(5); }, 20);
    w.SubMCmd_Click(1); // the recall fades over a second; the key comes up meanwhile
    // The release ran and restored the saved 40, and the recall still took channel 9 to 200.
    EXPECT_TRUE(releaseKey.delivered());
    EXPECT_EQ(w.OutputLevels[5], 40);
    EXPECT_EQ(w.OutputLevels[9], 200);
    EXPECT_EQ(face(5), ChannelKeyOff);
}

TEST_F(FlashSolo, TwoHeldSoloKeysGiveEverythingBackWhicheverComesUpFirst) {
    singlePreset();
    w.Solo_Click();
    w.FlashLevel = 255;
    w.BancoA[1]->letValue(155);
    w.BancoA[2]->letValue(205);
    w.BancoA[3]->letValue(225);
    press(1);
    press(2);
    EXPECT_EQ(w.OutputLevels[1], 255);
    EXPECT_EQ(w.OutputLevels[2], 255);
    EXPECT_EQ(w.OutputLevels[3], 0);
    // Channel 1 goes to 0, not its saved 100, because key 2's hold still darkens it. Only when the
    // last key comes up do 100, 50 and 30 (255 minus each fader value) return.
    release(1);
    EXPECT_EQ(w.OutputLevels[1], 0) << "still soloed away by the other key";
    EXPECT_EQ(w.OutputLevels[2], 255);
    EXPECT_EQ(w.OutputLevels[3], 0);
    release(2);
    EXPECT_EQ(w.OutputLevels[1], 100);
    EXPECT_EQ(w.OutputLevels[2], 50);
    EXPECT_EQ(w.OutputLevels[3], 30);
}

} // namespace
