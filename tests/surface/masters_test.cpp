// The masters: what each bank master scales in both preset modes, how the
// grand master and the submaster master re-level the submaster on stage, the
// letters they paint, their readouts, and the states in which they refuse input.

#include "desk.h"

#include "surface/crossfade.h"

namespace {

// Plain desk fixture; each test chooses its preset mode with twoPreset() or singlePreset().
struct Masters : Desk {};

TEST_F(Masters, InTwoPresetModeEachScalesItsPreset) {
    twoPreset();
    w.BancoA[1]->letValue(155); // preset A 100
    w.BancoB[1]->letValue(55);  // preset B 200
    // Bank weights for the mix: 128 of 255 on bank A and 127 on bank B, so channel 1 takes a share
    // of both presets.
    w.BankALevel = 128;
    w.BankBLevel = 127;
    // Teal is a marker: if bank B's letter still shows it afterwards, moving master A did not
    // repaint it.
    w.Label2[35]->setForeColor(Teal);

    // Fader positions are inverted: position 127 gives level 255 − 127 = 128.
    w.MasterA->letValue(127);
    EXPECT_EQ(w.MasterALevel, 128);
    EXPECT_EQ(readout(), QStringLiteral("50"));
    EXPECT_EQ(tag(), QStringLiteral("A"));
    // The letter colour is bank weight x master / 255 and half of that: 128 x 128 / 255 = 64.3 and
    // 32.1 give (64, 32, 0).
    EXPECT_EQ(fore(w.Label2[36]), QColor(64, 32, 0));
    EXPECT_EQ(fore(w.Label2[35]), Teal) << "master A leaves bank B's letter alone here";
    // 100 x 128 / 255 x 128 / 255 + 200 x 127 / 255 = 25.2 + 99.6
    EXPECT_EQ(w.OutputLevels[1], 125);

    w.MasterB->letValue(127);
    EXPECT_EQ(w.MasterBLevel, 128);
    EXPECT_EQ(tag(), QStringLiteral("B"));
    // Bank B's weight 127 with master B 128: 63.7 and 31.9 to the nearest level.
    EXPECT_EQ(fore(w.Label2[35]), QColor(64, 32, 0));
    EXPECT_EQ(w.OutputLevels[1], 75); // 25.2 + 50.0

    // Moved by the synchroniser: the level applies, the readout stays.
    w.Label4[0]->setCaption(QStringLiteral("x"));
    w.MasterBSilent = 1;
    w.MasterB->letValue(0);
    // Cleared straight away so that later moves of master B update the readout again.
    w.MasterBSilent = 0;
    EXPECT_EQ(w.MasterBLevel, 255);
    // Master B back at full: 25.2 + 200 x 127 / 255 = 25.2 + 99.6, which rounds to 125.
    EXPECT_EQ(w.OutputLevels[1], 125);
    EXPECT_EQ(readout(), QStringLiteral("x"));
}

// Each case holds the desk in one way and moves both masters to position 200 (level 55), then
// checks whether the levels, the mix and the readout changed.
TEST_F(Masters, RefuseInputWhileTheDeskIsHeld) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        bool refused;
    };
    const Case cases[] = {
        {"program moving faders", [](Lumivor& l) { l.FaderLock = 1; }, true},
        {"desk locked", [](Lumivor& l) { l.BusyLock = 1; }, true},
        {"chase with a fade time", [](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 2; }, true},
        {"chase without a fade time", [](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 0; }, false},
    };
    for (const Case& k : cases) {
        twoPreset();
        w.BancoA[1]->letValue(155);
        // The "x" caption tells a refused move, which leaves the readout alone, from an accepted
        // one.
        w.Label4[0]->setCaption(QStringLiteral("x"));
        k.set(w);
        w.MasterA->letValue(200);
        w.MasterB->letValue(200);
        EXPECT_EQ(w.MasterALevel, k.refused ? 255 : 55) << k.what;
        EXPECT_EQ(w.MasterBLevel, k.refused ? 255 : 55) << k.what;
        // Accepted: 100 x 55 / 255 = 21.6, which rounds to 22. Refused: preset A's 100 passes with
        // the master still at full.
        EXPECT_EQ(w.OutputLevels[1], k.refused ? 100 : 22) << k.what;
        if (k.refused) {
            EXPECT_EQ(readout(), QStringLiteral("x")) << k.what;
        }
        // Every hold is cleared before the masters go back to 0. Otherwise that return would be
        // refused too, and the next case would start with master levels of 55.
        w.FaderLock = w.BusyLock = 0;
        w.ChaseState = 0;
        w.FadeTime = 0;
        w.MasterA->letValue(0);
        w.MasterB->letValue(0);
    }
}

TEST_F(Masters, InSinglePresetModeMasterBScalesOnlyTheLinkedChannels) {
    singlePreset();
    w.ActiveSubM = 2;
    w.AssignSub = 1;
    w.ChannelState[5] = ChannelLinked; // linked to submaster 2 at 200
    w.EditBuffer[5] = 55;
    w.SubMix[5] = 200;
    w.OutputLevels[5] = 200;
    w.PresetA[6] = 100; // a free channel not yet mixed
    w.Label4[0]->setCaption(QStringLiteral("x"));

    // Only with the submaster and the submaster master at full.
    struct Case {
        const char* what;
        std::int16_t active;
        int sub, reg;
    };
    // Each case leaves one condition unmet, so master B must keep level 255, leave the linked
    // channel at 200 and leave the readout alone.
    const Case held[] = {
        {"no submaster", 0, 0, 0},
        {"submaster below full", 2, 1, 0},
        {"submaster master below full", 2, 0, 1},
    };
    for (const Case& k : held) {
        w.ActiveSubM = k.active;
        // A position of 1 is level 254, just below full; 0 is full.
        w.SubM[2]->letValue(k.sub);
        w.RegMaster->letValue(k.reg);
        w.Label4[0]->setCaption(QStringLiteral("x"));
        w.MasterB->letValue(127);
        EXPECT_EQ(w.MasterBLevel, 255) << k.what;
        EXPECT_EQ(w.OutputLevels[5], 200) << k.what;
        EXPECT_EQ(readout(), QStringLiteral("x")) << k.what;
        // Put back at full so that the next case fails only on its own condition.
        w.SubM[2]->letValue(0);
        w.RegMaster->letValue(0);
    }

    w.ActiveSubM = 2;
    w.MasterB->letValue(127);
    EXPECT_EQ(w.MasterBLevel, 128);
    EXPECT_EQ(tag(), QStringLiteral("LNK"));
    EXPECT_EQ(w.OutputLevels[5], 100); // 200 x 128 / 255 = 100.4
    EXPECT_EQ(w.OutputLevels[6], 0) << "the presets are not recomputed";

    // Master A scales the one preset and paints both letters.
    w.MasterA->letValue(127);
    // 100 x 128 / 255 = 50.2: master A remixes the preset, which master B left alone.
    EXPECT_EQ(w.OutputLevels[6], 50);
    // Both letters take master A's level 128 and half of it.
    EXPECT_EQ(fore(w.Label2[36]), QColor(128, 64, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(128, 64, 0));
}

// Submaster 3 on stage in single-preset mode, carrying channel 9 at 200.
struct SubmasterMasters : Desk {
    // Selects submaster 3, switches it on and scrolls it so that channel 9 (edit value 55, level
    // 200) goes on stage. The assert stops the test if that level is not reached.
    void submasterOnStage() {
        singlePreset();
        w.ActiveSubM = 3;
        w.SubOn[3] = 1;
        w.LiveMemory = 0;
        w.EditBuffer[9] = 55;
        w.SubM_Scroll(3);
        ASSERT_EQ(w.OutputLevels[9], 200);
    }
};

TEST_F(SubmasterMasters, GrandMasterRelevelsThePresetsAndTheSubmasterOnStage) {
    submasterOnStage();
    w.BancoA[1]->letValue(155); // preset 100
    w.Master->letValue(55);
    // Position 55 gives level 200, which is also kept in MasterHold. SubLevels[3] keeps the
    // submaster's own 200 while its output is scaled.
    EXPECT_EQ(w.GrandMaster, 200);
    EXPECT_EQ(w.MasterHold, 200);
    EXPECT_EQ(w.OutputLevels[1], 78); // 100 x 200 / 255 = 78.4
    EXPECT_EQ(w.SubLevels[3], 200);
    EXPECT_EQ(w.OutputLevels[9], 157); // 200 x 200 / 255 = 156.9
    EXPECT_EQ(readout(), QStringLiteral("78"));
    EXPECT_EQ(tag(), QStringLiteral("GND")) << "the submaster leaves the readout alone";
    EXPECT_EQ(w.SubReadoutMute, 0);
    EXPECT_EQ(fore(w.Label2[36]), QColor(200, 100, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(200, 100, 0));
}

TEST_F(SubmasterMasters, SubmasterMasterRelevelsTheSubmasterUnlessHeld) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        bool refused;
        bool recorded; // its position goes to SubPositions(25)
    };
    // A refused move leaves SubMasterLevel at 255 and leaves the readout and channel 9 alone. A
    // recorded move also stores the position. A chase with a fade time is applied but not
    // recorded.
    const Case cases[] = {
        {"free desk", [](Lumivor&) {}, false, true},
        {"two-preset mode", [](Lumivor& l) { l.SinglePresetMode = 0; }, true, false},
        {"link mode", [](Lumivor& l) { l.AssignSub = 1; }, true, false},
        {"busy with a fade time", [](Lumivor& l) { l.BusyLock = 1, l.FadeTime = 2; }, true, false},
        {"busy with an A/B time", [](Lumivor& l) { l.BusyLock = 1, l.XfadeTime = 2; }, true, false},
        {"busy without fade times", [](Lumivor& l) { l.BusyLock = 1; }, false, true},
        {"chase with a fade time", [](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 2; }, false, false},
    };
    for (const Case& k : cases) {
        submasterOnStage();
        // Cleared so that a recorded 127 can be told apart from no record.
        w.SubPositions[25] = 0;
        w.Label4[0]->setCaption(QStringLiteral("x"));
        k.set(w);
        w.RegMaster->letValue(127);
        EXPECT_EQ(w.SubMasterLevel, k.refused ? 255 : 128) << k.what;
        EXPECT_EQ(w.SubPositions[25], k.recorded ? 127 : 0) << k.what;
        EXPECT_EQ(readout(), k.refused ? QStringLiteral("x") : QStringLiteral("50")) << k.what;
        EXPECT_EQ(w.OutputLevels[9], k.refused ? 200 : 100) << k.what; // 200 x 128 / 255
        if (!k.refused) {
            EXPECT_EQ(tag(), QStringLiteral("SUB")) << k.what;
        }
        // Undoes each case's holds and puts the submaster master back at full before the next
        // setup.
        w.BusyLock = 0;
        w.ChaseState = 0;
        w.FadeTime = w.XfadeTime = 0;
        w.AssignSub = 0;
        w.RegMaster->letValue(0);
    }
}

} // namespace
