// Channel keys in on/off mode: which channel a key switches in each layout,
// the level it gets, what switching off puts back, the refusals, and giving a
// linked channel back.

#include "keys.h"

namespace {

using ChannelKeys = KeyDesk;

TEST_F(ChannelKeys, TwoPresetKeysOfBothRowsSwitchTheirChannelAtTheGrandMasterLevel) {
    twoPreset();
    w.PageChoise_Click(2); // channels 17..32
    w.GrandMaster = 128;
    w.PresetA[20] = 90;
    w.PresetB[20] = 40;
    w.OnOffBtn_Click();

    click(20);
    EXPECT_EQ(w.ChannelState[20], ChannelOn);
    EXPECT_EQ(w.OutputLevels[20], 128);
    EXPECT_EQ(w.PresetA[20], 0);
    EXPECT_EQ(w.PresetB[20], 0);
    for (int k : {4, 20}) {
        EXPECT_EQ(face(k), ChannelKeyOn) << k;
        EXPECT_EQ(number(k), Green) << k;
    }
    // The level engine leaves an on channel alone: a later grand-master move does not reach it.
    w.GrandMaster = 255;
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        w.MixPresets(c);
    EXPECT_EQ(w.OutputLevels[20], 128);

    click(4);
    EXPECT_EQ(w.ChannelState[20], ChannelFree);
    EXPECT_EQ(w.OutputLevels[20], 0) << "both presets are 0 now";
    for (int k : {4, 20}) {
        EXPECT_EQ(face(k), ChannelKeyOff) << k;
        EXPECT_EQ(number(k), Grey) << k;
    }

    // Switched off with a preset above the submaster side, the channel is mixed again.
    click(4);
    w.PresetA[20] = 100;
    click(4);
    EXPECT_EQ(w.OutputLevels[20], 100);
}

TEST_F(ChannelKeys, SinglePresetKeyActsOnTheChannelOfItsGroup) {
    singlePreset();
    w.PageChoise_Click(2);
    w.OnOffBtn_Click();
    click(5);
    EXPECT_EQ(w.ChannelState[37], ChannelOn);
    EXPECT_EQ(w.ChannelState[5], ChannelFree);
    EXPECT_EQ(w.MemoryA[37], 255);
    EXPECT_EQ(w.OutputLevels[37], 255);
    EXPECT_EQ(face(5), ChannelKeyOn);
    EXPECT_EQ(number(5), Green);
    EXPECT_EQ(face(21), ChannelKeyOff) << "key 21 is channel 53 here";
}

TEST_F(ChannelKeys, SinglePresetOffPutsBackTheSelectedSubmastersLevel) {
    struct Case {
        const char* what;
        int liveMemory;
        int activeSub;
        int memoryA, memoryB, subMix, output;
    };
    const Case cases[] = {
        {"submaster 3 of page 2, side A live", 0, 3, 200, 0, 200, 200},
        // Mid-transition: side B takes the level, and with side A empty the byte goes dark.
        {"submaster 3 of page 2, side B live", 255, 3, 0, 200, 200, 0},
        {"no submaster selected", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        singlePreset();
        w.SubM[3]->letValue(0);
        w.ActivePage = 2;
        w.ActiveSubM = static_cast<std::int16_t>(k.activeSub);
        w.ShowMemory[(2 - 1) * 24 + 3][9] = 200;
        w.LiveMemory = k.liveMemory;
        w.MemoryFadeA = 255 - k.liveMemory;
        w.MemoryFadeB = k.liveMemory;
        w.MemoryA[9] = w.MemoryB[9] = 0;
        w.SubMix[9] = 0;
        w.OnOffBtn_Click();

        click(9);
        EXPECT_EQ(w.OutputLevels[9], 255) << k.what;
        click(9);
        EXPECT_EQ(w.ChannelState[9], ChannelFree) << k.what;
        EXPECT_EQ(w.MemoryA[9], k.memoryA) << k.what;
        EXPECT_EQ(w.MemoryB[9], k.memoryB) << k.what;
        EXPECT_EQ(w.SubMix[9], k.subMix) << k.what;
        EXPECT_EQ(w.OutputLevels[9], k.output) << k.what;
        EXPECT_EQ(face(9), ChannelKeyOff) << k.what;
        if (k.activeSub) {
            EXPECT_EQ(w.EditBuffer[9], 55) << k.what;
            EXPECT_EQ(w.EditBufferB[9], 55) << k.what;
            EXPECT_EQ(w.SubLevels[3], 255) << k.what;
        }
        w.OnOffBtn_Click();
    }
}

TEST_F(ChannelKeys, RefusedClicksChangeNothing) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"pan channel", [](Lumivor& l) { l.ChannelState[6] = ChannelPan; }},
        {"tilt channel", [](Lumivor& l) { l.ChannelState[6] = ChannelTilt; }},
        {"linked channel", [](Lumivor& l) { l.ChannelState[6] = ChannelLinked; }},
        {"programme moves faders", [](Lumivor& l) { l.FaderLock = 1; }},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase being defined", [](Lumivor& l) { l.ChaseState = 3; }},
    };
    for (bool single : {true, false}) {
        for (const Case& k : cases) {
            single ? singlePreset() : twoPreset();
            w.OnOffBtn_Click();
            w.ChannelState[6] = ChannelFree;
            w.OutputLevels[6] = 9;
            w.AllLight[6]->setPicture(LampFlash); // a face no rule paints
            k.set(w);
            const std::uint8_t state = w.ChannelState[6];
            click(6);
            EXPECT_EQ(w.ChannelState[6], state) << k.what << single;
            EXPECT_EQ(w.OutputLevels[6], 9) << k.what << single;
            EXPECT_EQ(face(6), LampFlash) << k.what << single;
            w.FaderLock = w.BusyLock = 0;
            w.ChaseState = 0;
            w.ChannelState[6] = ChannelFree;
            w.OnOffBtn_Click();
        }
    }
}

TEST_F(ChannelKeys, NoModeOrSoloClickChangesNoChannel) {
    for (bool solo : {false, true}) {
        singlePreset();
        if (solo) w.Solo_Click();
        click(2);
        EXPECT_EQ(w.ChannelState[2], ChannelFree) << solo;
        w.AssignSolo = 0;
    }
}

TEST_F(ChannelKeys, InLinkModeAClickChangesNothing) {
    // Also while link does not hold its channels (as while it is being switched on).
    for (int linkActive : {1, 0}) {
        singlePreset();
        w.ActiveSubM = 1;
        w.AssignSub = 1;
        w.LinkActive = static_cast<std::int16_t>(linkActive);
        w.ChannelState[7] = ChannelLinked;
        w.OutputLevels[7] = 150;
        w.AllLight[7]->setPicture(ChannelKeySub);
        click(7);
        EXPECT_EQ(w.ChannelState[7], ChannelLinked) << linkActive;
        EXPECT_EQ(face(7), ChannelKeySub) << linkActive;
        EXPECT_EQ(w.OutputLevels[7], 150) << linkActive;
    }
}

// What programming mode uses to give the linked channels back.
TEST_F(ChannelKeys, GivingALinkedChannelBackKeepsItsOutput) {
    singlePreset();
    w.ActiveSubM = 1;
    w.AssignSub = 1; // link mode, no longer holding its channels
    w.LinkActive = 0;
    w.ChannelState[7] = ChannelLinked;
    w.ChannelState[8] = ChannelLinked;
    w.OutputLevels[7] = 150;
    w.OutputLevels[8] = 60;
    w.PresetA[8] = 100;

    w.KeySubAssign(7);
    EXPECT_EQ(w.ChannelState[7], ChannelFree);
    EXPECT_EQ(face(7), ChannelKeyOff);
    EXPECT_EQ(number(7), Grey);
    EXPECT_EQ(w.BancoA[7]->Value(), 255) << "the fader shows the preset";
    EXPECT_EQ(w.PresetA[7], 0) << "the fader write did not reach the bank handler";
    EXPECT_EQ(w.EditBuffer[7], 105);
    EXPECT_EQ(w.MemoryA[7], 150);
    EXPECT_EQ(w.SubMix[7], 150);
    EXPECT_EQ(w.OutputLevels[7], 150);
    EXPECT_EQ(w.FaderLock, 0);

    // A higher preset takes the channel over.
    w.KeySubAssign(8);
    EXPECT_EQ(w.BancoA[8]->Value(), 155);
    EXPECT_EQ(w.OutputLevels[8], 100);

    // Refused while link holds its channels, and for channels that are not linked.
    w.ChannelState[9] = ChannelLinked;
    w.LinkActive = 1;
    w.KeySubAssign(9);
    EXPECT_EQ(w.ChannelState[9], ChannelLinked);
    w.LinkActive = 0;
    w.ChannelState[10] = ChannelOn;
    w.KeySubAssign(10);
    EXPECT_EQ(w.ChannelState[10], ChannelOn);
}

} // namespace
