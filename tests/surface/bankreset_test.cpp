// The "A rst" and "B rst" keys: a whole preset cleared at the press, the lamp
// and legend held until the release, refused outside a free two-preset desk.

#include "desk.h"

namespace {

using BankReset = Desk;

TEST_F(BankReset, PressClearsOnePresetOnAllChannels) {
    twoPreset();
    // Transfer at 128 lets both presets reach the output, so the result shows whether the cleared
    // preset still counts.
    w.TransferNew->letValue(128); // both presets reach the output
    for (int c = 1; c <= ChannelCount; ++c) {
        w.PresetA[c] = 200;
        w.PresetB[c] = 100;
        w.MixPresets(static_cast<std::int16_t>(c));
    }
    w.ChannelState[40] = ChannelOn;
    w.OutputLevels[40] = 33;
    w.PageChoise_Click(2);
    const std::uint8_t mixed = w.OutputLevels[64];

    // Pressing "A rst" clears preset A at once; the lamp and legend stay orange until the release.
    w.SSCommand5_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(w.SSCommand5->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[48]), Orange);
    for (int c = 1; c <= ChannelCount; ++c) {
        EXPECT_EQ(w.PresetA[c], 0) << c;
        EXPECT_EQ(w.PresetB[c], 100) << c;
    }
    // Each slider reads 255 minus its preset, so 0 shows as 255 and 100 as 155.
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(w.BancoA[i]->Value(), 255) << i;
        EXPECT_EQ(w.BancoB[i]->Value(), 155) << i;
    }
    EXPECT_LT(w.OutputLevels[64], mixed) << "every channel recomputed, not only the group shown";
    // Preset A, now 0, adds nothing; 12800 / 255 is cut to 50.
    EXPECT_EQ(w.OutputLevels[64], 50); // 100 x 128 / 255
    EXPECT_EQ(w.OutputLevels[40], 33) << "a channel switched on keeps its output";
    EXPECT_EQ(w.FaderLock, 0);

    w.SSCommand5_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(w.SSCommand5->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[48]), Grey);

    // Button 2 works too, so the press is not tied to the left button.
    w.SSCommand6_MouseDown(2, 0, 0, 0); // any button
    EXPECT_EQ(w.SSCommand6->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label115), Orange);
    EXPECT_EQ(w.PresetB[1], 0);
    EXPECT_EQ(w.OutputLevels[64], 0);
    EXPECT_EQ(w.BancoB[1]->Value(), 255);
    w.SSCommand6_MouseUp(2, 0, 0, 0);
    EXPECT_EQ(w.SSCommand6->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label115), Grey);
}

TEST_F(BankReset, RefusedOutsideAFreeTwoPresetDesk) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"single-preset mode", [](Lumivor& l) { l.SinglePresetMode = 1; }},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }},
        {"chase being defined", [](Lumivor& l) { l.ChaseState = 2; }},
    };
    for (const Case& k : cases) {
        twoPreset();
        w.BancoA[2]->letValue(0);
        w.BancoB[2]->letValue(0);
        // A flashing lamp that is still flashing afterwards shows that no press or release touched
        // it.
        w.SSCommand5->setPicture(LampFlash);
        k.set(w);
        // Press and release of both keys run, so every handler is checked against each refusing
        // state.
        for (auto handler : {&Lumivor::SSCommand5_MouseDown, &Lumivor::SSCommand6_MouseDown,
                             &Lumivor::SSCommand5_MouseUp, &Lumivor::SSCommand6_MouseUp})
            (w.*handler)(1, 0, 0, 0);
        EXPECT_EQ(w.PresetA[2], 255) << k.what;
        EXPECT_EQ(w.PresetB[2], 255) << k.what;
        EXPECT_EQ(w.BancoA[2]->Value(), 0) << k.what;
        EXPECT_EQ(w.SSCommand5->Picture(), LampFlash) << k.what;
        // These two are cleared by hand before the next case starts.
        w.BusyLock = 0;
        w.ChaseState = 0;
    }
}

} // namespace
