// The five key modes: one at a time, their refusals, and link mode handing the
// free channels to the selected submaster and taking them back.

#include "keys.h"

#include "tests/support/atyield.h"

#include <string>

namespace {

struct ModeKey {
    const char* name;
    void (Lumivor::*click)();
    PictureKey* Lumivor::*key;
    int legend;
    bool on(const Lumivor& w) const {
        if (std::string(name) == "on/off") return w.AssignOnOff == 1;
        if (std::string(name) == "pan") return w.AssignPan == 1;
        if (std::string(name) == "tilt") return w.AssignTilt == 1;
        return w.AssignSolo == 1;
    }
};

const ModeKey Modes[] = {
    {"on/off", &Lumivor::OnOffBtn_Click, &Lumivor::OnOffBtn, 57},
    {"pan", &Lumivor::Pan_Click, &Lumivor::Pan, 30},
    {"tilt", &Lumivor::Tilt_Click, &Lumivor::Tilt, 59},
    {"solo", &Lumivor::Solo_Click, &Lumivor::Solo, 29},
};

struct KeyModes : KeyDesk {
    int modesOn() const { return w.AssignOnOff + w.AssignPan + w.AssignTilt + w.AssignSolo + w.AssignSub; }

    // Single-preset mode with submaster Index selected on page 1, its fader
    // and the submaster master at full.
    void submasterSelected(int Index) {
        singlePreset();
        w.ActivePage = 1;
        w.RegMaster->letValue(0);
        w.SubM[Index]->letValue(0);
        w.ActiveSubM = static_cast<std::int16_t>(Index);
    }
};

TEST_F(KeyModes, EachModeKeySwitchesTheModeOnAndAnyOtherOff) {
    for (const ModeKey& first : Modes) {
        for (const ModeKey& second : Modes) {
            if (&first == &second) continue;
            const std::string what = std::string(first.name) + " then " + second.name;
            (w.*first.click)();
            ASSERT_TRUE(first.on(w)) << what;
            EXPECT_EQ((w.*first.key)->Picture(), LampOn) << what;
            EXPECT_EQ(fore(w.Label2[first.legend]), Orange) << what;

            (w.*second.click)();
            EXPECT_FALSE(first.on(w)) << what;
            EXPECT_TRUE(second.on(w)) << what;
            EXPECT_EQ(modesOn(), 1) << what;
            EXPECT_EQ((w.*first.key)->Picture(), LampOff) << what;
            EXPECT_EQ(fore(w.Label2[first.legend]), Grey) << what;
            EXPECT_EQ((w.*second.key)->Picture(), LampOn) << what;
            EXPECT_EQ(fore(w.Label2[second.legend]), Orange) << what;

            // Clicked again it goes off: no mode is on.
            (w.*second.click)();
            EXPECT_EQ(modesOn(), 0) << what;
            EXPECT_EQ((w.*second.key)->Picture(), LampOff) << what;
            EXPECT_EQ(fore(w.Label2[second.legend]), Grey) << what;
        }
    }
}

TEST_F(KeyModes, ModeKeysRefuseWhileTheDeskIsHeld) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"programming", [](Lumivor& l) { l.ProgramMode = 1; }},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }},
        {"chase end being chosen", [](Lumivor& l) { l.ChaseState = 2; }},
        {"chase begin being chosen", [](Lumivor& l) { l.ChaseState = 3; }},
    };
    for (const Case& k : cases) {
        submasterSelected(1);
        w.Solo_Click(); // one mode on, which must stay on
        k.set(w);
        for (const ModeKey& m : Modes)
            (w.*m.click)();
        w.SottoMast_Click();
        EXPECT_EQ(w.AssignSolo, 1) << k.what;
        EXPECT_EQ(modesOn(), 1) << k.what;
        EXPECT_EQ(w.Solo->Picture(), LampOn) << k.what;
        EXPECT_EQ(w.OnOffBtn->Picture(), LampOff) << k.what;
        EXPECT_EQ(w.SottoMast->Picture(), LampOff) << k.what;
        w.BusyLock = 0;
        w.ProgramMode = 0;
        w.ChaseState = 0;
        w.Solo_Click();
    }
}

TEST_F(KeyModes, LinkNeedsSinglePresetModeAndASelectedSubmasterAtFull) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"two-preset mode", [](Lumivor& l) { l.SinglePresetMode = 0; }},
        {"no submaster", [](Lumivor& l) { l.ActiveSubM = 0; }},
        {"submaster master below full", [](Lumivor& l) { l.RegMaster->letValue(1); }},
        {"submaster fader below full", [](Lumivor& l) { l.SubM[l.ActiveSubM]->letValue(30); }},
    };
    for (const Case& k : cases) {
        submasterSelected(2);
        k.set(w);
        w.SottoMast_Click();
        EXPECT_EQ(w.AssignSub, 0) << k.what;
        EXPECT_EQ(w.LinkActive, 0) << k.what;
        EXPECT_EQ(w.ChannelState[1], ChannelFree) << k.what;
        EXPECT_EQ(w.SottoMast->Picture(), LampOff) << k.what;
    }
}

TEST_F(KeyModes, LinkHandsFreeUnlitChannelsToTheSubmasterAndTakesThemBack) {
    submasterSelected(1);
    w.PageChoise_Click(2); // channels 33..64 shown
    w.OnOffBtn_Click();
    w.ChannelState[12] = ChannelOn;
    w.PresetA[13] = 120;
    w.ChannelState[20] = ChannelPan;
    w.EditBuffer[40] = 55; // the submaster's level 200 for channel 40, in fader form
    w.SubMix[40] = 1;      // above the preset mix, so the edit reaches the output

    w.SottoMast_Click();
    EXPECT_EQ(w.AssignOnOff, 0) << "the other mode went off first";
    EXPECT_EQ(w.OnOffBtn->Picture(), LampOff);
    EXPECT_EQ(w.AssignSub, 1);
    EXPECT_EQ(w.LinkActive, 1);
    EXPECT_EQ(w.SottoMast->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[51]), Orange);
    EXPECT_EQ(w.ChannelState[5], ChannelLinked) << "also channels of the group not shown";
    EXPECT_EQ(w.ChannelState[40], ChannelLinked);
    EXPECT_EQ(w.ChannelState[12], ChannelOn);
    EXPECT_EQ(w.ChannelState[13], ChannelFree) << "lit by its bank fader";
    EXPECT_EQ(w.ChannelState[20], ChannelPan);
    // Channel 40 is key 8: its key is painted and its fader loaded, which runs the bank handler.
    EXPECT_EQ(face(8), ChannelKeySub);
    EXPECT_EQ(number(8), Red);
    EXPECT_EQ(w.BancoA[8]->Value(), 55);
    EXPECT_EQ(w.MemoryA[40], 200);
    EXPECT_EQ(w.OutputLevels[40], 200);

    // A channel-key click changes nothing while link holds the channels.
    click(8);
    EXPECT_EQ(w.ChannelState[40], ChannelLinked);

    w.PresetA[40] = 30;
    w.SottoMast_Click();
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.LinkActive, 0);
    EXPECT_EQ(w.SottoMast->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[51]), Grey);
    for (int c : {5, 40})
        EXPECT_EQ(w.ChannelState[c], ChannelFree) << c;
    EXPECT_EQ(face(8), ChannelKeyOff);
    EXPECT_EQ(number(8), Grey);
    EXPECT_EQ(w.BancoA[8]->Value(), 225) << "the fader shows the preset again";
    EXPECT_EQ(w.ChannelState[12], ChannelOn);
}

TEST_F(KeyModes, ANewModeGoesOnBesideALinkThatRefusesToGoOff) {
    submasterSelected(1);
    w.SottoMast_Click();
    ASSERT_EQ(w.AssignSub, 1);
    w.RegMaster->letValue(10); // link now refuses
    w.PresetA[3] = 0;
    w.ChannelState[3] = ChannelFree; // a channel the link does not hold
    w.ChannelState[4] = ChannelLinked;

    w.OnOffBtn_Click();
    EXPECT_EQ(w.AssignSub, 1);
    EXPECT_EQ(w.AssignOnOff, 1);
    EXPECT_EQ(w.SottoMast->Picture(), LampOn);

    // The keys act by the new mode on the channels the link does not hold.
    click(3);
    EXPECT_EQ(w.ChannelState[3], ChannelOn);
    click(4);
    EXPECT_EQ(w.ChannelState[4], ChannelLinked);
}

// Switching link on and off writes the bank faders, whose handler yields: a
// key that arrives there waits until the switch has finished, and then acts on
// link mode as it stands (a channel key's click there changes nothing).
TEST_F(KeyModes, InputAtTheYieldsOfTheLinkSwitchWaitsForIt) {
    struct Case {
        const char* what;
        void (*input)(Lumivor&);
        bool linkAfter, soloAfter;
    };
    const Case cases[] = {
        {"a second link click", [](Lumivor& l) { l.SottoMast_Click(); }, false, false},
        {"the solo key", [](Lumivor& l) { l.Solo_Click(); }, false, true},
        {"the linked channel's key", [](Lumivor& l) { l.AllLight_Click(5); }, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        submasterSelected(1);
        const int yields = sim.pump().yields();
        AtYield input(sim, [&] { k.input(w); });
        w.SottoMast_Click();
        EXPECT_GT(sim.pump().yields(), yields) << "the switch yields";
        EXPECT_FALSE(input.delivered());
        EXPECT_EQ(w.AssignSub, 1);
        EXPECT_EQ(w.LinkActive, 1);
        EXPECT_EQ(w.ChannelState[5], ChannelLinked);

        sim.pump().yield(); // the message loop, after the handler
        EXPECT_TRUE(input.delivered());
        EXPECT_EQ(w.AssignSub, k.linkAfter ? 1 : 0);
        EXPECT_EQ(w.LinkActive, k.linkAfter ? 1 : 0);
        EXPECT_EQ(w.AssignSolo, k.soloAfter ? 1 : 0);
        EXPECT_EQ(w.ChannelState[5], k.linkAfter ? ChannelLinked : ChannelFree);
        EXPECT_EQ(face(5), k.linkAfter ? ChannelKeySub : ChannelKeyOff);
        if (k.soloAfter) w.Solo_Click();
        if (k.linkAfter) w.SottoMast_Click();
    }
}

TEST_F(KeyModes, ReleasingTheLinkedSubmasterEndsLinkMode) {
    submasterSelected(1);
    w.SubOn[1] = 1;
    w.SottoMast_Click();
    ASSERT_EQ(w.LinkActive, 1);
    w.SubMCmd_Click(1);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.LinkActive, 0);
    EXPECT_EQ(w.ChannelState[5], ChannelFree);
}

} // namespace
