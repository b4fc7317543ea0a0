// The submaster faders as a live level of the submaster on stage, and the
// "subm all" and "subm reset" keys.

#include "recall_desk.h"

namespace {

using SubFaders = RecallDesk;

TEST_F(SubFaders, OnStageFaderRelevelsFreeChannelsThatReachThePresetSide) {
    constexpr int belowPreset = 1, dark = 2, keyed = 3;
    store(1, 5, {{belowPreset, 200}, {dark, 200}, {keyed, 200}});
    w.ChannelState[keyed] = ChannelOn;
    w.OutputLevels[keyed] = 77;
    click(5);
    ASSERT_EQ(out(belowPreset), 200);
    // A preset side of 50, below the 150 the submaster gives, so the submaster side still wins
    // this channel.
    w.PresetMix[belowPreset] = 50;

    // The fader runs inverted, so value 64 gives level 255 - 64 = 191, and 200 * 191 / 255 ≈ 149.8
    // shows as 150.
    w.SubM[5]->letValue(64); // level 191
    EXPECT_EQ(w.SubLevels[5], 191);
    EXPECT_EQ(out(belowPreset), 150);
    EXPECT_EQ(out(dark), 150);
    // The readout shows the level, not the fader value, and the tag names the submaster being
    // moved.
    EXPECT_EQ(readout(), QStringLiteral("191"));
    EXPECT_EQ(tag(), QStringLiteral("S5"));

    // Pulled to zero in one jump: below the preset side the byte keeps its value.
    w.SubM[5]->letValue(255);
    EXPECT_EQ(w.MemoryA[belowPreset], 0);
    EXPECT_EQ(w.SubMix[belowPreset], 0);
    EXPECT_EQ(out(belowPreset), 150);
    EXPECT_EQ(out(dark), 0);
    EXPECT_EQ(out(keyed), 77);

    // A timed fade owns the output; with both times 0 a busy desk still takes the move.
    w.FadeTime = 3;
    w.BusyLock = 1;
    w.SubM[5]->letValue(0);
    EXPECT_EQ(out(dark), 0);
    // Level 255 brings the dark channel back to its stored 200 even though BusyLock is still 1.
    w.FadeTime = 0;
    w.SubM[5]->letValue(0);
    EXPECT_EQ(out(dark), 200);
}

// Each key moves all faders on press and lights only while held; the release only turns the lamp
// and caption back off.
TEST_F(SubFaders, AllAndResetKeysMoveEveryFaderAndLightWhileHeld) {
    store(1, 5, {{1, 200}});
    // Master value 127 gives grand master 128, so the stored 200 outputs 200 * 128 / 255 ≈ 100.4,
    // shown as 100.
    w.Master->letValue(127); // grand master 128
    click(5);
    ASSERT_EQ(out(1), 100);

    // Reset puts every fader at the bottom (value 255), so every submaster level falls to 0.
    w.SubReset_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    for (int i = 1; i <= SubmasterCount; ++i) {
        EXPECT_EQ(w.SubM[i]->Value(), 255) << i;
        EXPECT_EQ(w.SubLevels[i], 0) << i;
    }
    EXPECT_EQ(out(1), 0);
    // After moving every fader, the tag is left naming submaster 24.
    EXPECT_EQ(tag(), QStringLiteral("S24"));
    EXPECT_EQ(w.SubReset->Picture(), LampOn);
    // Label2[2] is the reset key's caption and Label2[1] the all key's; each turns orange while
    // its key is held.
    EXPECT_EQ(fore(w.Label2[2]), Orange);
    w.SubReset_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.SubReset->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[2]), Grey);

    w.SubAll_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    for (int i = 1; i <= SubmasterCount; ++i)
        EXPECT_EQ(w.SubLevels[i], 128) << i;
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(readout(), QStringLiteral("128"));
    EXPECT_EQ(tag(), QStringLiteral("S24"));
    EXPECT_EQ(w.SubAll->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[1]), Orange);
    w.SubAll_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.SubAll->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[1]), Grey);
}

TEST_F(SubFaders, AllAndResetKeysRefuseOutsideTheirConditions) {
    struct Case {
        const char* what;
        std::int16_t button;
        std::int16_t single, chase;
        std::uint8_t busy;
    };
    const Case cases[] = {
        {"right button", PictureKey::RightButton, 1, 0, 0},
        {"two-preset mode", PictureKey::LeftButton, 0, 0, 0},
        {"busy", PictureKey::LeftButton, 1, 0, 1},
        {"chase running", PictureKey::LeftButton, 1, 1, 0},
        {"chase definition", PictureKey::LeftButton, 1, 2, 0},
    };
    // Every fader starts at 100, so a move by either key would show on submasters 1 and 24.
    for (int i = 1; i <= SubmasterCount; ++i)
        w.SubM[i]->letValue(100);
    for (const Case& k : cases) {
        w.SinglePresetMode = k.single;
        w.ChaseState = k.chase;
        w.BusyLock = k.busy;
        w.SubAll_MouseDown(k.button, 0, 0, 0);
        w.SubReset_MouseDown(k.button, 0, 0, 0);
        EXPECT_EQ(w.SubM[1]->Value(), 100) << k.what;
        EXPECT_EQ(w.SubM[24]->Value(), 100) << k.what;
        EXPECT_EQ(w.SubAll->Picture(), LampOff) << k.what;
        EXPECT_EQ(w.SubReset->Picture(), LampOff) << k.what;
        // The lamp is lit by hand so that a refused release must be seen to leave it lit.
        w.SubAll->setPicture(LampOn);
        w.SubAll_MouseUp(k.button, 0, 0, 0);
        EXPECT_EQ(w.SubAll->Picture(), LampOn) << k.what << ": the release leaves the key too";
        w.SubAll->setPicture(LampOff);
    }
}

} // namespace
