// The submaster keys and the recall engine: what a recall and a release give
// each kind of channel, the levels, timed transitions and their locks, the
// refusals, programming mode, memo time, link mode, chase picks, the chase-stop
// restore and a console reset in the middle of a timed recall.

#include "recall_desk.h"

#include "platform/messagebox.h"
#include "tests/support/atyield.h"

#include <QAction>
#include <QDir>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Builds on RecallDesk's started console. prepareChannels sets up each channel so that its
// expected level after a recall and after a release differs, and expectIdle checks the locks and
// timers that a recall must hand back.
struct Recall : RecallDesk {
    // One channel of each kind the engine must tell apart.
    static constexpr int wins = 1, presetWins = 2, bankUp = 3, keyed = 4, linked = 5, empty = 6;

    void prepareChannels() {
        // Submaster 1 holds 200 for the winning channel, 50 for the channel the preset beats with
        // 80, and 0 for the empty one.
        store(1, 1, {{wins, 200}, {presetWins, 50}, {bankUp, 180}, {keyed, 150}, {linked, 90}, {empty, 0}});
        // The preset mix and the output both hold 80, so the stage already shows the preset above
        // the stored 50.
        w.PresetMix[presetWins] = 80;
        w.OutputLevels[presetWins] = 80;
        w.BancoA[bankUp]->letValue(155); // the channel's own fader: level 100
        ASSERT_EQ(w.PresetA[bankUp], 100);
        ASSERT_EQ(out(bankUp), 100);
        // The keyed channel is on at 77, a level no stored value gives, and the linked channel is
        // put in link state.
        w.ChannelState[keyed] = ChannelOn;
        w.OutputLevels[keyed] = 77;
        w.ChannelState[linked] = ChannelLinked;
    }

    // Checks the channel columns of ShowRecallRow, the row that holds the look of the submaster
    // that is on.
    bool recallRowIsEmpty() const {
        for (int c = 1; c <= ChannelCount; ++c)
            if (w.ShowMemory[ShowRecallRow][c] != 0) return false;
        return true;
    }

    // Every lock off, no transition running, the crossfade at its rest values of 255 and 0, and
    // timers 1 and 3 stopped: what a recall or release must leave.
    void expectIdle(const char* when) {
        EXPECT_EQ(w.BusyLock, 0) << when;
        EXPECT_EQ(w.FaderLock, 0) << when;
        EXPECT_EQ(w.SubFadeRunning, 0) << when;
        EXPECT_EQ(w.LiveMemory, 0) << when;
        EXPECT_EQ(w.MemoryFadeA, 255) << when;
        EXPECT_EQ(w.MemoryFadeB, 0) << when;
        EXPECT_FALSE(w.HiResTimer1->isEnabled()) << when;
        EXPECT_FALSE(w.HiResTimer3->isEnabled()) << when;
    }
};

TEST_F(Recall, CutRecallAndReleaseTreatEachKindOfChannelAsItMust) {
    prepareChannels();
    // A cut recall, because RecallDesk sets the fade time to 0.
    click(1);

    // The edit buffer holds the inverse of the output: 200 gives 55, the preset's 80 gives 175,
    // the linked 90 gives 165 and the empty channel 255. SubMix holds the stored level.
    struct Expect {
        int channel, output, subMix, editBuffer;
    };
    // A channel lit by its bank fader or its key keeps everything; the linked one is freed first.
    for (const Expect& e : {Expect{wins, 200, 200, 55}, Expect{presetWins, 80, 50, 175},
                            Expect{linked, 90, 90, 165}, Expect{empty, 0, 0, 255}}) {
        EXPECT_EQ(out(e.channel), e.output) << "recall, channel " << e.channel;
        EXPECT_EQ(w.SubMix[e.channel], e.subMix) << "recall, channel " << e.channel;
        EXPECT_EQ(w.EditBuffer[e.channel], e.editBuffer) << "recall, channel " << e.channel;
        // Side A of the crossfade carries the stage, so MemoryA equals each output.
        EXPECT_EQ(w.MemoryA[e.channel], e.output) << "side A holds the stage, channel " << e.channel;
    }
    EXPECT_EQ(out(bankUp), 100);
    EXPECT_EQ(out(keyed), 77);
    EXPECT_EQ(w.ChannelState[linked], ChannelFree);
    EXPECT_EQ(w.ChannelState[keyed], ChannelOn);
    EXPECT_EQ(w.BancoA[bankUp]->Value(), 155) << "the faders show the manual preset";
    EXPECT_EQ(w.SubOn[1], 1);
    EXPECT_EQ(w.ActiveSubM, 1);
    EXPECT_EQ(w.ReturnSub, 1);
    EXPECT_EQ(w.SubMCmd[1]->Picture(), LampOn);
    EXPECT_EQ(caption(w.Label1), QStringLiteral("1"));
    EXPECT_EQ(w.ShowMemory[ShowRecallRow][wins], 200);
    EXPECT_EQ(w.ShowMemory[ShowRecallRow][presetWins], 50);
    EXPECT_EQ(fore(w.Label2[26]), Grey);
    expectIdle("after the recall");

    // The release drops the submaster's channels to 0 and empties SubMix but keeps what the
    // preset, the bank fader and the key give. The bank channel's edit buffer goes to 255 while it
    // still outputs 100.
    click(1);
    for (const Expect& e : {Expect{wins, 0, 0, 255}, Expect{presetWins, 80, 0, 175},
                            Expect{linked, 0, 0, 255}, Expect{bankUp, 100, 0, 255}}) {
        EXPECT_EQ(out(e.channel), e.output) << "release, channel " << e.channel;
        EXPECT_EQ(w.SubMix[e.channel], e.subMix) << "release, channel " << e.channel;
        EXPECT_EQ(w.EditBuffer[e.channel], e.editBuffer) << "release, channel " << e.channel;
    }
    EXPECT_EQ(out(keyed), 77);
    EXPECT_EQ(w.SubOn[1], 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.ReturnSub, 0);
    EXPECT_EQ(w.SubMCmd[1]->Picture(), LampOff);
    EXPECT_EQ(caption(w.Label1), QString());
    // The recall row is emptied, so no submaster look is left behind.
    EXPECT_TRUE(recallRowIsEmpty());
    EXPECT_EQ(fore(w.Label2[26]), Teal);
    EXPECT_EQ(fore(w.Label2[51]), Teal);
    expectIdle("after the release");
}

TEST_F(Recall, LevelScalesByFaderAndBothMastersAndNeverDropsToZero) {
    struct Case {
        // Fader fields are raw values, 0 at full: each gives a level of 255 minus its value, so a
        // grand master value of 127 gives 128.
        const char* what;
        int subFader, subMaster, grand, stored, subLevel, output;
    };
    // The level is the product of the fader levels over 255, to the nearest unit and never below
    // 1. Fader 64 with grand 127 gives 191 × 128 / 255 = 95.9, so 96, and an output of 200 × 96 /
    // 255 = 75.3, so 75. At the floor, 200 / 255 = 0.78 rounds to 1, 127 / 255 = 0.498 to 0, and
    // 128 / 255 = 0.502 to 1.
    const Case cases[] = {
        {"all at full", 0, 0, 0, 200, 255, 200},
        {"grand master at 128", 0, 0, 127, 200, 128, 100},
        {"fader at 191, grand master at 128", 64, 0, 127, 200, 96, 75},
        {"submaster master at 128", 0, 127, 0, 200, 128, 100},
        {"fader at zero", 255, 0, 0, 200, 1, 1},
        {"fader at zero, stored below half", 255, 0, 0, 127, 1, 0},
        {"submaster master at zero", 0, 255, 0, 128, 1, 1},
    };
    for (const Case& k : cases) {
        store(1, 2, {{9, k.stored}});
        w.Master->letValue(k.grand);
        w.RegMaster->letValue(k.subMaster);
        w.SubM[2]->letValue(k.subFader);
        click(2);
        EXPECT_EQ(w.SubLevels[2], k.subLevel) << k.what;
        EXPECT_EQ(out(9), k.output) << k.what;
        // Each case releases submaster 2, so the next one starts from an empty stage.
        click(2);
        EXPECT_EQ(out(9), 0) << k.what;
    }
}

TEST_F(Recall, SecondKeyMovesStraightFromTheOldLookToTheNew) {
    store(1, 1, {{1, 200}, {2, 0}});
    store(1, 2, {{1, 100}, {2, 255}});
    click(1);
    // The 1 s time is set after the first cut recall, so only the second key fades.
    w.Tempor->letValue(1);

    std::vector<int> first, second;
    // Records channels 1 and 2 at each tick of the transition timer.
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        first.push_back(out(1));
        second.push_back(out(2));
    });
    const double start = sim.clock().now();
    click(2);

    // A timed transition takes 256 ticks of 1000 / 255 ms at 1 s, 1003.9 ms in all.
    ASSERT_EQ(first.size(), 256u);
    EXPECT_TRUE(std::is_sorted(first.rbegin(), first.rend())) << "channel 1 only falls";
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end())) << "channel 2 only rises";
    // Channel 1 goes straight from 200 to 100 without passing through the preset mix, which is 0
    // here.
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 100) << "no dip to the preset mix";
    EXPECT_NEAR(sim.clock().now() - start, 256 * 1000.0 / 255.0, 1e-6);
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(2), 255);
    EXPECT_EQ(w.SubOn[1], 0);
    EXPECT_EQ(w.SubMCmd[1]->Picture(), LampOff);
    EXPECT_EQ(w.SubMCmd[2]->Picture(), LampOn);
    EXPECT_EQ(w.FadeTime, 1);
    expectIdle("after the timed recall");
}

TEST_F(Recall, TimedRecallHoldsTheDeskAndRefusesAnotherRecall) {
    store(1, 1, {{1, 255}});
    store(1, 3, {{1, 40}});
    w.Tempor->letValue(2);
    int ticks = 0;
    // At tick 100 of 256 the desk is mid-transition: the locks are on, the legend is red, and both
    // a key click and a SelectSub call on submaster 3 are refused.
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        if (++ticks != 100) return;
        EXPECT_EQ(w.BusyLock, 1);
        EXPECT_EQ(w.SubFadeRunning, 1);
        EXPECT_EQ(fore(w.Label2[5]), Red) << "the desk shows it is locked";
        click(3);
        w.SelectSub(3);
        EXPECT_EQ(w.SubOn[3], 0);
        EXPECT_EQ(w.ActiveSubM, 1);
    });
    click(1);
    // The handler runs inside click(1), so the whole transition has run before the click returns.
    EXPECT_EQ(ticks, 256);
    EXPECT_EQ(out(1), 255);
    EXPECT_EQ(w.SubOn[3], 0);
    EXPECT_EQ(w.FadeTime, 2);
    expectIdle("after the timed recall");

    // The release fades back over the same time.
    const double start = sim.clock().now();
    click(1);
    // 256 × 2000 / 255 = 2007.8 ms.
    EXPECT_NEAR(sim.clock().now() - start, 256 * 2000.0 / 255.0, 1e-6);
    EXPECT_EQ(out(1), 0);
    expectIdle("after the timed release");
}

TEST_F(Recall, RefusedKeyClicksAndCallsChangeNothing) {
    store(1, 1, {{1, 200}});
    // A flag is either a byte or a word member of ConsoleState. keyRefuses and selectRefuses say
    // whether the key click, the SelectSub call or both must be refused under it.
    struct Case {
        const char* what;
        std::uint8_t ConsoleState::*byteFlag;
        std::int16_t ConsoleState::*wordFlag;
        int value;
        bool keyRefuses, selectRefuses;
    };
    const Case cases[] = {
        {"busy", &ConsoleState::BusyLock, nullptr, 1, true, false},
        {"A/B fade", &ConsoleState::XfadeRunning, nullptr, 1, true, true},
        {"chase running", nullptr, &ConsoleState::ChaseState, 1, true, false},
        {"two-preset mode", nullptr, &ConsoleState::SinglePresetMode, 0, true, false},
        {"flash mode", nullptr, &ConsoleState::SubFlashMode, 1, true, true},
        {"transition running", &ConsoleState::SubFadeRunning, nullptr, 1, false, true},
    };
    for (const Case& k : cases) {
        for (bool key : {true, false}) {
            // Paths not marked as refusing are skipped for that flag.
            if (key ? !k.keyRefuses : !k.selectRefuses) continue;
            if (k.byteFlag) w.*k.byteFlag = static_cast<std::uint8_t>(k.value);
            if (k.wordFlag) w.*k.wordFlag = static_cast<std::int16_t>(k.value);
            // A level of 7 that no recall computes here, to show that the refused path did not
            // recompute it.
            w.SubLevels[1] = 7;
            if (key)
                click(1);
            else
                w.SelectSub(1);
            EXPECT_EQ(w.SubOn[1], 0) << k.what << (key ? " key" : " call");
            EXPECT_EQ(w.ActiveSubM, 0) << k.what;
            EXPECT_EQ(w.SubLevels[1], 7) << k.what;
            EXPECT_EQ(out(1), 0) << k.what;
            if (k.byteFlag) w.*k.byteFlag = 0;
            // SinglePresetMode goes back to 1, its normal value; every other flag goes back to 0.
            if (k.wordFlag) w.*k.wordFlag = k.wordFlag == &ConsoleState::SinglePresetMode ? 1 : 0;
        }
    }
    // Submaster numbers 0, 25 and -1 lie outside 1 to 24 and must start nothing.
    for (std::int16_t bad : {0, 25, -1}) {
        click(bad);
        w.SelectSub(bad);
        EXPECT_EQ(w.SubFadeRunning, 0) << bad;
        EXPECT_EQ(w.BusyLock, 0) << bad;
    }
    // Asked to recall no submaster, the engine still lets the desk go.
    w.BusyLock = w.FaderLock = w.SubFadeRunning = 1;
    w.ActiveSubM = 0;
    // The engine is called directly with every lock held and ActiveSubM at 0.
    w.FadeInSub();
    expectIdle("after a recall of nothing");
}

TEST_F(Recall, ChasePickTakesTheClickAndRecallsNothing) {
    store(1, 4, {{1, 200}});
    // A grand master of 128 and a submaster fader of 191 give 191 × 128 / 255 = 96.
    w.Master->letValue(127);
    w.SubM[4]->letValue(64);
    ASSERT_EQ(w.SubLevels[4], 96);
    w.MasterB->letValue(100);
    // ChaseState 3 makes the key pick the submaster for the chase instead of recalling it.
    w.ChaseState = 3;
    click(4);
    EXPECT_EQ(w.SubLevels[4], 191) << "the key's own level leaves the grand master out";
    EXPECT_EQ(w.MasterB->Value(), 0) << "the link master goes to full";
    EXPECT_EQ(w.SubFadeRunning, 0);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.SubOn[4], 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(out(1), 0);
}

TEST_F(Recall, SelectSubRecallsWithoutTheKeysExtras) {
    store(1, 2, {{1, 150}});
    w.SubM[2]->letValue(51); // level 204
    w.ChaseState = 1;        // the key refuses while a chase runs; the chase steps with this
    // ReturnSub 9 and MasterB at 100 are values SelectSub must leave alone, unlike the key.
    w.ReturnSub = 9;
    w.MasterB->letValue(100);
    w.SelectSub(2);
    EXPECT_EQ(w.SubOn[2], 1);
    EXPECT_EQ(w.SubLevels[2], 204);
    EXPECT_EQ(out(1), 120); // 150 x 204 / 255
    EXPECT_EQ(w.ReturnSub, 9);
    EXPECT_EQ(w.MasterB->Value(), 100);
    EXPECT_TRUE(recallRowIsEmpty());
    EXPECT_EQ(caption(w.Label1), QStringLiteral("2"));
    w.SelectSub(2);
    EXPECT_EQ(w.SubOn[2], 0);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(w.ReturnSub, 9) << "a chase keeps the submaster to go back to";
    expectIdle("after the release");
}

TEST_F(Recall, ProgrammingModeLoadsTheEditAtOnceAndASecondPressClearsIt) {
    w.Tempor->letValue(5);
    w.Master->letValue(127); // grand master 128
    store(1, 2, {{1, 200}, {17, 100}, {33, 50}}, 7);
    // Programming mode is set directly, without the programming key.
    w.ProgramMode = 1;
    const double start = sim.clock().now();
    click(2);
    EXPECT_EQ(sim.clock().now(), start) << "no fade in programming mode";
    // The edit buffer holds the stored levels unscaled (255 - 200 = 55, 255 - 50 = 205), while the
    // output is scaled by 128 / 255: 100, 50 and 25.
    EXPECT_EQ(w.EditBuffer[1], 55);
    EXPECT_EQ(w.EditBuffer[33], 205);
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(out(17), 50);
    EXPECT_EQ(out(33), 25);
    // Channel 1 is on bank A and channel 17 on bank B (255 - 100); channel 33 is outside the 32
    // channels the banks show.
    EXPECT_EQ(w.BancoA[1]->Value(), 55);
    EXPECT_EQ(w.BancoB[1]->Value(), 155);
    // The stored 7 seconds replace the fader's 5.
    EXPECT_EQ(w.Tempor->Value(), 7);
    EXPECT_EQ(w.FadeTime, 7);
    EXPECT_EQ(w.SubOn[2], 1);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.FaderLock, 0);

    // The second press clears the edit instead of releasing with a fade: levels 0, faders at 255,
    // time 0.
    click(2);
    for (int c : {1, 17, 33}) {
        EXPECT_EQ(out(c), 0) << c;
        EXPECT_EQ(w.EditBuffer[c], 255) << c;
    }
    EXPECT_EQ(w.BancoA[1]->Value(), 255);
    EXPECT_EQ(w.BancoB[1]->Value(), 255);
    EXPECT_EQ(w.Tempor->Value(), 0);
    EXPECT_EQ(w.SubOn[2], 0);
    EXPECT_EQ(w.ActiveSubM, 2) << "the cleared submaster stays selected";
    EXPECT_EQ(caption(w.Label1), QStringLiteral("2"));
    EXPECT_EQ(w.BusyLock, 0);
}

TEST_F(Recall, MemoTimeFadesWithTheStoredTimeOfTheSubmasterConcerned) {
    store(1, 1, {{1, 255}}, 3);
    store(1, 2, {{1, 0}}, 1);
    // Memo time on: each recall and release fades over the stored seconds of its submaster.
    w.SubTimer = 1;
    struct Step {
        int sub;
        double seconds;
        int output;
    };
    for (const Step& s : {Step{1, 3, 255}, Step{2, 1, 0}}) {
        const double start = sim.clock().now();
        click(s.sub);
        // 256 ticks of seconds × 1000 / 255 ms: 3011.8 ms for submaster 1 and 1003.9 ms for
        // submaster 2.
        EXPECT_NEAR(sim.clock().now() - start, 256 * s.seconds * 1000.0 / 255.0, 1e-6) << s.sub;
        EXPECT_EQ(w.Tempor->Value(), s.seconds) << s.sub;
        EXPECT_EQ(out(1), s.output) << s.sub;
    }
    // The release takes the released submaster's time, whatever the fader shows.
    w.Tempor->letValue(0);
    const double start = sim.clock().now();
    click(2);
    EXPECT_NEAR(sim.clock().now() - start, 256 * 1000.0 / 255.0, 1e-6);
    EXPECT_EQ(w.Tempor->Value(), 1);
}

TEST_F(Recall, LinkModeFollowsARecallAtFullAndEndsWithTheRelease) {
    store(1, 1, {{1, 200}, {2, 100}});
    store(1, 2, {{1, 50}});
    store(1, 3, {{1, 30}});
    click(1);
    // Link mode goes on with submaster 1 at full, which puts channel 1 in link state.
    w.SottoMast_Click();
    ASSERT_EQ(w.AssignSub, 1);
    ASSERT_EQ(w.ChannelState[1], ChannelLinked);

    // Submaster 2 at full takes the link over: channel 1 follows it at 50, and channel 2, absent
    // from submaster 2, drops to 0.
    click(2);
    EXPECT_EQ(w.AssignSub, 1) << "link mode goes on again for the new submaster";
    EXPECT_EQ(w.ChannelState[1], ChannelLinked);
    EXPECT_EQ(w.SottoMast->Picture(), LampOn);
    EXPECT_EQ(out(1), 50);
    EXPECT_EQ(out(2), 0);

    // Releasing the linked submaster ends link mode and frees channel 1, whose key and legend go
    // dark.
    click(2);
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.SottoMast->Picture(), LampOff);
    EXPECT_EQ(w.ChannelState[1], ChannelFree);
    EXPECT_EQ(w.AllLight[1]->Picture(), ChannelKeyOff);
    EXPECT_EQ(fore(w.EtichA[1]), Grey);
    EXPECT_EQ(out(1), 0);

    // A submaster below full ends link mode before its recall.
    click(1);
    w.SottoMast_Click();
    ASSERT_EQ(w.AssignSub, 1);
    // A fader value of 100 is level 155, below full, so link mode ends before submaster 3 is
    // recalled.
    w.SubM[3]->letValue(100);
    click(3);
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.ChannelState[1], ChannelFree);
    EXPECT_EQ(w.SubOn[3], 1);
    EXPECT_EQ(out(1), 18); // 30 x 155 / 255

    // Link cannot go off before the recall (the current submaster's fader was just
    // pulled down, before the synchroniser puts it back) nor on again after it: it
    // ends, and the keys show the freed channels.
    click(3);
    click(1);
    w.SottoMast_Click();
    ASSERT_EQ(w.AssignSub, 1);
    w.SubReset_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    w.SubReset_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    click(2);
    EXPECT_EQ(w.SubOn[2], 1);
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.LinkActive, 0);
    EXPECT_EQ(w.SottoMast->Picture(), LampOff);
    EXPECT_EQ(w.ChannelState[1], ChannelFree);
    EXPECT_EQ(w.AllLight[1]->Picture(), ChannelKeyOff);
    EXPECT_EQ(fore(w.EtichA[1]), Grey);
}

TEST_F(Recall, ChaseStopRecallRestoresThePositionBeforeTheChase) {
    store(1, 3, {{1, 60}});
    store(2, 5, {{1, 120}});
    struct Case {
        const char* what;
        int preChasePage, preChaseSub, page, sub, output;
    };
    // The first case restores submaster 5 of page 2, whose 120 goes out. In the second nothing was
    // on, so the page goes back to 1 and nothing is recalled.
    const Case cases[] = {
        {"a submaster was on", 2, 5, 2, 5, 120},
        {"none was on", 0, 0, 1, 0, 0},
    };
    for (const Case& k : cases) {
        w.PageBtn_Click(1);
        w.ActiveSubM = 3; // the chase stood on submaster 3 of page 1
        w.PreChasePage = static_cast<std::int16_t>(k.preChasePage);
        w.PreChaseSub = static_cast<std::int16_t>(k.preChaseSub);
        // The restore flag and all three locks are set before FadeInSub is called directly; the
        // call must clear the flag, the saved position and the locks.
        w.ChaseRestore = 1;
        w.SubFadeRunning = w.BusyLock = w.FaderLock = 1;
        w.SubFadeFrom = 255 - w.LiveMemory;
        w.FadeInSub();
        EXPECT_EQ(w.ActivePage, k.page) << k.what;
        EXPECT_EQ(w.ActiveSubM, k.sub) << k.what;
        EXPECT_EQ(w.SubOn[3], 0) << k.what;
        if (k.sub > 0) {
            EXPECT_EQ(w.SubOn[k.sub], 1) << k.what;
        }
        EXPECT_EQ(out(1), k.output) << k.what;
        EXPECT_EQ(w.ChaseRestore, 0) << k.what;
        EXPECT_EQ(w.PreChasePage, 0) << k.what;
        EXPECT_EQ(w.PreChaseSub, 0) << k.what;
        expectIdle(k.what);
        // Releases the restored submaster so the next case starts from a dark stage.
        if (w.ActiveSubM > 0) click(w.ActiveSubM);
    }
}

// A submaster fader or the submaster master moved in the last moments of a timed
// transition is refused, and no tick of the synchroniser comes before the rest of
// the handler: the link handed to the next submaster and the recall of a chase
// stop take the faders as they were accepted.
TEST_F(Recall, AFaderMovedInTheLastMomentsOfATimedTransitionCountsForNothingAfterIt) {
    struct Case {
        const char* what;
        void (*before)(Recall&); // from a desk with submaster 1 on
        void (*input)(Lumivor&); // in the transition's last moments
        void (*handler)(Recall&);
        // fader names the control that was moved; after the handler it must read 0, full.
        Scroller* (*fader)(Lumivor&);
    };
    const Case cases[] = {
        {"link handed to the next submaster, submaster master moved",
         [](Recall& t) { t.w.SottoMast_Click(); }, [](Lumivor& l) { l.RegMaster->letValue(100); },
         [](Recall& t) { t.click(2); }, [](Lumivor& l) { return l.RegMaster; }},
        {"link handed to the next submaster, its fader moved", [](Recall& t) { t.w.SottoMast_Click(); },
         [](Lumivor& l) { l.SubM[2]->letValue(100); }, [](Recall& t) { t.click(2); },
         [](Lumivor& l) { return l.SubM[2]; }},
        {"chase stop back to submaster 1, its fader moved",
         [](Recall& t) {
             t.w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0);
             t.w.ChaseBtn_MouseUp(1, PictureKey::LeftButton, 0, 0, 0);
             t.sim.clock().advance(3000); // a few steps, each a timed recall
         },
         [](Lumivor& l) { l.SubM[1]->letValue(100); },
         [](Recall& t) {
             t.w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0);
             t.w.ChaseBtn_MouseUp(1, PictureKey::LeftButton, 0, 0, 0);
         },
         [](Lumivor& l) { return l.SubM[1]; }},
        // Loading a show releases the submaster that is on and recalls it again.
        {"show loaded over submaster 1, its fader moved",
         [](Recall& t) {
             t.w.ShowPath = QStringLiteral("gala.lvx");
             // Saves the current show into gala.lvx, so that the load, offered that same file,
             // recalls submaster 1 again.
             t.w.SaveShowFile();
             t.w.Label2[50]->setCaption(QStringLiteral("none"));
             t.sim.fileDialogs().enqueueChoice(
                 QDir(t.sim.workDir()).absoluteFilePath(QStringLiteral("gala.lvx")));
         },
         [](Lumivor& l) { l.SubM[1]->letValue(100); }, [](Recall& t) { t.w.LoadFile->trigger(); },
         [](Lumivor& l) { return l.SubM[1]; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // SetUp runs again for each case, restarting the console from Form_Load with every fader
        // at full.
        SetUp();
        store(1, 1, {{1, 200}});
        store(1, 2, {{1, 50}, {2, 100}});
        click(1);
        // A 1 s time set after the cut recall of submaster 1, so the handler's recall is timed.
        w.Tempor->letValue(1);
        k.before(*this);
        bool moved = false;
        // The hook moves the fader once, at the first yield where a submaster transition runs
        // outside a chase with its step at 255 or more, the transition's last moments.
        sim.pump().setInputHook([&] {
            if (moved || w.SubFadeRunning != 1 || w.ChaseState != 0 || w.SubFadeStep < 255) return;
            moved = true;
            k.input(w);
        });
        k.handler(*this);
        sim.pump().setInputHook({});
        ASSERT_TRUE(moved);
        EXPECT_EQ(k.fader(w)->Value(), 0) << "back at full";
        // The link cases end on submaster 2 with link on and channel 1 at submaster 2's 50; the
        // chase stop and the show load end on submaster 1 at full.
        if (w.ActiveSubM == 2) {
            EXPECT_EQ(w.AssignSub, 1) << "link goes on for submaster 2";
            EXPECT_EQ(w.ChannelState[1], ChannelLinked);
            EXPECT_EQ(out(1), 50);
        } else {
            EXPECT_EQ(w.ActiveSubM, 1);
            EXPECT_EQ(w.SubLevels[1], 255);
            EXPECT_EQ(out(1), 200);
        }
        expectIdle(k.what);
    }
}

TEST_F(Recall, ConsoleResetDuringATimedRecallEndsIt) {
    store(1, 1, {{1, 255}});
    w.Tempor->letValue(10);
    // A second timer stands in for the operator: 2 s into the 10 s recall it answers Yes to the
    // reset question and presses console reset once.
    platform::HiResTimer operatorHand(QStringLiteral("operator"));
    operatorHand.setInterval(2000);
    QObject::connect(&operatorHand, &platform::HiResTimer::Timer, [&] {
        operatorHand.setEnabled(false);
        sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
        w.ConsoleReset_Click();
    });
    operatorHand.setEnabled(true);
    const double start = sim.clock().now();
    // click(1) returns only when the recall ends, so the clock shows the reset cut it short before
    // 2100 ms.
    click(1);
    EXPECT_LT(sim.clock().now() - start, 2100);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.SubFadeRunning, 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.SubOn[1], 0);
    // The reset takes the fade time to 0 and empties the recall row.
    EXPECT_EQ(w.FadeTime, 0);
    EXPECT_TRUE(recallRowIsEmpty());
    EXPECT_FALSE(w.HiResTimer1->isEnabled());
}

TEST_F(Recall, NewShowDuringATimedRecallStopsItsTimers) {
    store(1, 1, {{1, 255}});
    w.Tempor->letValue(10);
    // New Show is pressed, with Yes queued, at a yield of the running 10 s recall.
    AtYield newShow(
        sim,
        [&] {
            sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
            w.Resetta_Click();
        },
        100);
    click(1);
    EXPECT_TRUE(newShow.delivered());
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.SubFadeRunning, 0);
    EXPECT_FALSE(w.HiResTimer1->isEnabled());
    EXPECT_FALSE(w.HiResTimer3->isEnabled());
}

// The fade-time fader stays live during a timed recall: the operator may bring
// it to 0 at any yield of the fade loop. That changes the pace only; the
// rising channel keeps rising, and what the recall put on each side stays.
TEST_F(Recall, FadeTimeZeroDuringATimedRecallOnlyHastensIt) {
    struct Case {
        const char* what;
        void (*more)(Lumivor&); // what else the operator does then
    };
    const Case cases[] = {
        {"the time alone", [](Lumivor&) {}},
        {"and the submaster fader", [](Lumivor& l) { l.SubM[1]->letValue(100); }},
        {"and blackout", [](Lumivor& l) { l.BlOutBtn_MouseDown(PictureKey::LeftButton, 0, 0, 0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh desk, with the masters and submaster 1 back at full and a
        // 2 s time.
        w.InitDesk();
        w.Master->letValue(0);
        w.RegMaster->letValue(0);
        w.SubM[1]->letValue(0);
        store(1, 1, {{1, 200}});
        w.Tempor->letValue(2);
        int yields = 0, lowest = 255, changedAt = -1;
        // At the 60th yield the hook records output 1, sets the fade time to 0 and does the case's
        // extra input; after that it keeps the lowest output seen.
        sim.pump().setInputHook([&] {
            ++yields;
            if (yields == 60) {
                changedAt = out(1);
                w.Tempor->letValue(0);
                k.more(w);
            }
            if (changedAt >= 0) lowest = std::min(lowest, out(1));
        });
        click(1);
        sim.pump().setInputHook({});
        // changedAt above 0 shows the hook fired while channel 1 was already rising.
        ASSERT_GT(changedAt, 0);
        EXPECT_GE(lowest, changedAt) << "the rising channel never dropped";
        EXPECT_EQ(out(1), 200);
        EXPECT_EQ(w.FadeTime, 0);
        EXPECT_EQ(w.Blackout, 0);
        expectIdle("after the hastened recall");
    }
}

} // namespace
