// The bank faders and the channel-group keys: which channel a fader edits in
// each mode and group, what it writes, the refusals, the readout, and how the
// group keys reload the faders and repaint the channel keys.

#include "desk.h"

namespace {

using Banks = Desk;

TEST_F(Banks, TwoPresetFadersEditThePresetsOfTheShownGroup) {
    twoPreset();
    for (int group = 1; group <= 4; ++group) {
        const int c = (group - 1) * 16 + 5;
        w.PageChoise_Click(group);
        EXPECT_EQ(w.ChannelOffset, (group - 1) * 16);
        EXPECT_EQ(caption(w.EtichA[5]), QString::number(c));
        EXPECT_EQ(caption(w.EtichA[21]), QString::number(c)) << "both rows show the same channels";

        // Preset A is live: its fader reaches the output, preset B's only its preset.
        w.BancoA[5]->letValue(55);
        EXPECT_EQ(w.PresetA[c], 200) << group;
        EXPECT_EQ(w.OutputLevels[c], 200) << group;
        EXPECT_EQ(readout(), "78");
        EXPECT_EQ(tag(), QString::number(c));
        w.BancoB[5]->letValue(155);
        EXPECT_EQ(w.PresetB[c], 100) << group;
        EXPECT_EQ(w.PresetA[c], 200) << group;
        EXPECT_EQ(w.OutputLevels[c], 200) << group;
    }
    // Raw readout scale.
    w.Grad = 2;
    w.BancoA[5]->letValue(55);
    EXPECT_EQ(readout(), "200");
    EXPECT_EQ(tag(), "53");
}

TEST_F(Banks, SinglePresetRowsShowThirtyTwoChannelsOfOnePreset) {
    singlePreset();
    w.PageChoise_Click(2);
    EXPECT_EQ(w.ChannelOffset, 32);
    EXPECT_EQ(caption(w.Label3[1]), "1-32");
    EXPECT_EQ(caption(w.Label3[2]), "33-64");
    EXPECT_EQ(caption(w.EtichA[1]), "33");
    EXPECT_EQ(caption(w.EtichA[17]), "49");

    w.BancoB[1]->letValue(0);
    EXPECT_EQ(w.PresetA[49], 255) << "row B writes preset A in single-preset mode";
    EXPECT_EQ(w.PresetB[49], 0);
    EXPECT_EQ(w.OutputLevels[49], 255);
    EXPECT_EQ(tag(), "49");

    // Groups 3 and 4 would pass channel 64: refused, nothing changes.
    w.PageChoise_Click(3);
    EXPECT_EQ(w.ChannelGroup, 2);
    EXPECT_EQ(w.ChannelOffset, 32);
}

TEST_F(Banks, RefusedMovesChangeNothing) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        bool yields; // the handler still lets pending events run
    };
    const Case cases[] = {
        {"programme writes faders", [](Lumivor& l) { l.FaderLock = 1; }, false},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }, false},
        {"chase with a fade time",
         [](Lumivor& l) {
             l.ChaseState = 1;
             l.FadeTime = 1;
         },
         false},
        {"channel switched on by its key", [](Lumivor& l) { l.ChannelState[3] = ChannelOn; }, true},
        {"channel driven by the joystick", [](Lumivor& l) { l.ChannelState[3] = ChannelTilt; }, true},
    };
    for (const Case& k : cases) {
        twoPreset();
        w.OutputLevels[3] = 7;
        w.Label4[0]->setCaption("x");
        k.set(w);
        const int yields = sim.pump().yields();
        w.BancoA[3]->letValue(0);
        EXPECT_EQ(w.PresetA[3], 0) << k.what;
        EXPECT_EQ(w.OutputLevels[3], 7) << k.what;
        EXPECT_EQ(readout(), "x") << k.what;
        EXPECT_EQ(sim.pump().yields() - yields, k.yields ? 1 : 0) << k.what;
        w.FaderLock = w.BusyLock = 0;
        w.ChaseState = 0;
        w.FadeTime = 0;
        w.ChannelState[3] = ChannelFree;
    }

    // Between the steps of a chase without fade time the preset is set, without a readout.
    twoPreset();
    w.ChaseState = 1;
    w.Label4[0]->setCaption("x");
    w.BancoA[3]->letValue(0);
    EXPECT_EQ(w.PresetA[3], 255);
    EXPECT_EQ(readout(), "x");
}

TEST_F(Banks, SinglePresetFaderWaitsWhileASubmasterHoldsTheChannel) {
    singlePreset();
    // The selected submaster feeds channel 7.
    w.ActiveSubM = 4;
    w.MemoryA[7] = 90;
    const int yields = sim.pump().yields();
    w.BancoA[7]->letValue(0);
    EXPECT_EQ(w.PresetA[7], 0);
    EXPECT_EQ(sim.pump().yields(), yields) << "a refused move returns before the yield";
    // Released: the fader takes its preset.
    w.ActiveSubM = 0;
    w.BancoA[7]->letValue(0);
    EXPECT_EQ(w.PresetA[7], 255);

    // The recalled submaster holds channel 8, which has no preset of its own.
    w.ShowMemory[ShowRecallRow][8] = 40;
    w.BancoA[8]->letValue(100);
    EXPECT_EQ(w.PresetA[8], 0);
    // With a preset level of its own the channel follows its fader.
    w.PresetA[8] = 1;
    w.BancoA[8]->letValue(100);
    EXPECT_EQ(w.PresetA[8], 155);
}

TEST_F(Banks, LinkedChannelFaderEditsTheSubmasterLevel) {
    singlePreset();
    w.ChannelState[5] = ChannelLinked;
    w.BancoA[5]->letValue(55);
    EXPECT_EQ(w.MemoryA[5], 200);
    EXPECT_EQ(w.EditBuffer[5], 55);
    EXPECT_EQ(w.SubMix[5], 200) << "MixEditChannel ran";
    EXPECT_EQ(w.PresetA[5], 0);
    EXPECT_EQ(readout(), "78");
    EXPECT_EQ(tag(), "5");

    // While the submaster fade rewrites the faders the level stays; the readout still shows.
    w.FadeBankLock = 1;
    w.BancoA[5]->letValue(0);
    EXPECT_EQ(w.MemoryA[5], 200);
    EXPECT_EQ(w.EditBuffer[5], 55);
    EXPECT_EQ(readout(), "100");
}

TEST_F(Banks, ProgrammingFaderEditsTheSubmasterBeingProgrammed) {
    singlePreset();
    w.ProgramMode = 1;
    w.ChannelState[3] = ChannelOn; // any channel state
    w.Label4[0]->setCaption(QString());
    w.BancoA[3]->letValue(0);
    EXPECT_EQ(w.SubMix[3], 255);
    EXPECT_EQ(w.MemoryA[3], 255);
    EXPECT_EQ(w.EditBuffer[3], 0);
    EXPECT_EQ(w.PresetA[3], 0);
    EXPECT_EQ(w.OutputLevels[3], 0) << "MixMemory leaves a channel that is on alone";
    EXPECT_EQ(readout(), "") << "no readout for a channel that is on";

    w.BancoA[4]->letValue(55);
    EXPECT_EQ(w.OutputLevels[4], 200);
    EXPECT_EQ(tag(), "4");
}

TEST_F(Banks, GroupKeysReloadFadersWithoutTouchingPresets) {
    twoPreset();
    w.PresetA[37] = 200;
    w.PresetB[37] = 10;
    w.PresetA[5] = 99;
    w.PageChoise_Click(3);
    EXPECT_EQ(w.BancoA[5]->Value(), 55);
    EXPECT_EQ(w.BancoB[5]->Value(), 245);
    EXPECT_EQ(w.PresetA[5], 99) << "the fader writes ran under FaderLock";
    EXPECT_EQ(w.FaderLock, 0);
    EXPECT_EQ(w.ChannelGroup, 3);
    for (int g = 1; g <= 4; ++g) {
        EXPECT_EQ(w.PageChoise[g]->Picture(), g == 3 ? LampOn : LampOff) << g;
        EXPECT_EQ(fore(w.Label3[g]), g == 3 ? Orange : Grey) << g;
    }
    EXPECT_EQ(caption(w.Label3[1]), "1-16");
    EXPECT_EQ(caption(w.Label3[2]), "17-32");
    EXPECT_EQ(caption(w.Label3[3]), "33-48") << "set at design time, not here";

    // Single-preset mode greys only the two usable group legends and dims the others.
    singlePreset();
    EXPECT_EQ(fore(w.Label3[1]), Orange);
    EXPECT_EQ(fore(w.Label3[2]), Grey);
    EXPECT_EQ(fore(w.Label3[3]), Teal);
    EXPECT_EQ(fore(w.Label3[4]), Teal);
}

TEST_F(Banks, ChannelKeysShowTheirChannelState) {
    struct Look {
        std::uint8_t state;
        KeyFace face;
        QColor number;
    };
    const Look looks[] = {
        {ChannelFree, ChannelKeyOff, Grey},    {ChannelOn, ChannelKeyOn, Green},
        {ChannelLinked, ChannelKeySub, Red},   {ChannelPan, ChannelKeyPan, Blue},
        {ChannelTilt, ChannelKeyTilt, Orange},
    };

    // Two-preset mode, group 2: both keys of a column show the channel.
    twoPreset();
    for (int i = 0; i < 5; ++i)
        w.ChannelState[17 + i] = looks[i].state;
    w.PageChoise_Click(2);
    for (int i = 0; i < 5; ++i) {
        for (int key : {1 + i, 17 + i}) {
            EXPECT_EQ(w.AllLight[key]->Picture(), looks[i].face) << key;
            EXPECT_EQ(fore(w.EtichA[key]), looks[i].number) << key;
        }
    }

    // Single-preset mode, group 2: key 17 is channel 49. A linked channel's fader
    // shows its submaster level and the bank handler takes the level from it.
    singlePreset();
    for (int i = 0; i < 5; ++i)
        w.ChannelState[49 + i] = looks[i].state;
    w.EditBuffer[51] = 55;
    w.PageChoise_Click(2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.AllLight[17 + i]->Picture(), looks[i].face) << 17 + i;
        EXPECT_EQ(fore(w.EtichA[17 + i]), looks[i].number) << 17 + i;
    }
    EXPECT_EQ(w.BancoB[3]->Value(), 55);
    EXPECT_EQ(w.MemoryA[51], 200);
}

TEST_F(Banks, LastKeyRecallsTheLastStoredSubmasterInProgrammingMode) {
    singlePreset();
    w.ProgramMode = 1;
    w.BankReset->setPicture(LampFlash);
    w.BankReset_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(w.BankReset->Picture(), LampFlash) << "nothing stored yet: not even the lamp";

    // Stored: page 2, submaster 5, channel 1 at full, channel 20 at 100, 12 s.
    const int row = 24 + 5;
    w.ShowMemory[row][1] = 255;
    w.ShowMemory[row][20] = 100;
    w.ShowMemory[row][ShowFadeTimeColumn] = 12;
    w.LastStoredPage = 2;
    w.LastStoredSub = 5;
    w.GrandMaster = 128;
    w.BankReset_MouseDown(2, 0, 0, 0); // any button recalls
    EXPECT_EQ(w.OutputLevels[1], 128);
    EXPECT_EQ(w.OutputLevels[20], 50); // 100 x 128 / 255 = 50.2
    EXPECT_EQ(w.OutputLevels[2], 0);
    EXPECT_EQ(w.EditBuffer[1], 0);
    EXPECT_EQ(w.EditBuffer[20], 155);
    EXPECT_EQ(w.BancoA[1]->Value(), 0);
    EXPECT_EQ(w.BancoB[4]->Value(), 155);
    EXPECT_EQ(w.Tempor->Value(), 12);
    EXPECT_EQ(w.FadeTime, 12) << "the fade-time fader's handler ran";
    EXPECT_EQ(w.SubMix[1], 0) << "the faders moved under FaderLock";
    EXPECT_EQ(w.FaderLock, 0);
    EXPECT_EQ(w.BankReset->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[24]), Orange);

    // Only the left button's release puts the key back.
    w.BankReset_MouseUp(2, 0, 0, 0);
    EXPECT_EQ(w.BankReset->Picture(), LampOn);
    w.BankReset_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(w.BankReset->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[24]), Grey);

    // Outside programming mode the key does nothing.
    w.ProgramMode = 0;
    w.OutputLevels[1] = 0;
    w.BankReset_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(w.OutputLevels[1], 0);
    EXPECT_EQ(w.BankReset->Picture(), LampOff);
}

} // namespace
