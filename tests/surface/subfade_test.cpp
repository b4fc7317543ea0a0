// The submaster side's transition: the cut, the timed fade driven tick by tick
// on the virtual clock (weights, outputs, channels it must not touch, seconds
// readout, length), pause and release, abort, the link-mode bank refresh, and
// the step and seconds timers on their own.

#include "desk.h"

#include "platform/eventpump.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Fills both recall sides by hand and runs StartSubTransition directly, without the recall engine.
struct SubFade : Desk {
    // Free channels with their two sides, and channels the transition must leave alone.
    struct Side {
        int channel, a, b;
    };
    // Channel 1 rises from 0 to 255, and channels 2 and 17 fall. Channel 3 moves only from 10 to
    // 11, so its output shows where rounding crosses the half. Channel 17 is the one whose bank B
    // fader, BancoB[1], the link-mode test watches.
    static constexpr Side sides[] = {{1, 0, 255}, {2, 255, 0}, {3, 10, 11}, {17, 255, 0}};
    // One channel for each kind the transition must skip: a preset level, keyed on, pan and
    // linked.
    static constexpr int presetChannel = 4, keyedChannel = 5, panChannel = 6, linkedChannel = 7;

    // A recall prepared as the recall engine leaves it: both sides filled, the
    // desk locked, the fade moving from side A (as on stage) to side B.
    void prepareRecall(int seconds) {
        singlePreset();
        // The fade time comes from the Tempor fader. With 0 StartSubTransition cuts; any other
        // value runs a timed fade.
        w.Tempor->letValue(seconds);
        ASSERT_EQ(w.FadeTime, seconds);
        for (const Side& s : sides) {
            w.MemoryA[s.channel] = s.a;
            w.MemoryB[s.channel] = s.b;
            w.OutputLevels[s.channel] = static_cast<std::uint8_t>(s.a);
        }
        for (int c : {presetChannel, keyedChannel, panChannel, linkedChannel}) {
            w.MemoryA[c] = 0;
            w.MemoryB[c] = 200;
            // Markers 44 to 47, one for each channel, which expectUntouched checks. A value of 200
            // from side B would show that the fade wrote them.
            w.OutputLevels[c] = static_cast<std::uint8_t>(40 + c);
        }
        w.PresetA[presetChannel] = 50;
        w.ChannelState[keyedChannel] = ChannelOn;
        w.ChannelState[panChannel] = ChannelPan;
        w.ChannelState[linkedChannel] = ChannelLinked;

        w.ActiveSubM = 1;
        w.SubFadeRunning = 1;
        w.BusyLock = 1;
        w.FaderLock = 1;
        w.LiveMemory = 0;
        // SubFadeFrom becomes 255 − 0 = 255, the weight side A starts from. LiveMemory 255 then
        // names side B as the target, and 0 names side A.
        w.SubFadeFrom = 255 - w.LiveMemory;
        w.LiveMemory = 255;
    }

    void expectUntouched(const char* when) {
        for (int c : {presetChannel, keyedChannel, panChannel, linkedChannel})
            EXPECT_EQ(w.OutputLevels[c], 40 + c) << "channel " << c << " " << when;
    }

    void pressPause() { w.PauseBtn_MouseDown(PictureKey::LeftButton, 0, 0, 0); }
};

TEST_F(SubFade, CutPutsEveryFreeChannelOnItsTargetSide) {
    prepareRecall(0);
    w.Label4[0]->setCaption(QStringLiteral("x"));
    // A fade time of 0 cuts at once: the weights jump, neither timer starts and the readout keeps
    // its marker.
    w.StartSubTransition();
    EXPECT_EQ(w.MemoryFadeA, 0);
    EXPECT_EQ(w.MemoryFadeB, 255);
    for (const Side& s : sides)
        EXPECT_EQ(w.OutputLevels[s.channel], s.b) << s.channel;
    expectUntouched("after the cut to B");
    EXPECT_FALSE(w.HiResTimer1->isEnabled());
    EXPECT_FALSE(w.HiResTimer3->isEnabled());
    EXPECT_EQ(readout(), QStringLiteral("x"));

    // The second half cuts back to side A.
    w.LiveMemory = 0;
    w.StartSubTransition();
    EXPECT_EQ(w.MemoryFadeA, 255);
    EXPECT_EQ(w.MemoryFadeB, 0);
    for (const Side& s : sides)
        EXPECT_EQ(w.OutputLevels[s.channel], s.a) << s.channel;
    expectUntouched("after the cut to A");
}

// With no submaster selected, neither a cut nor a timed fade moves the weights (A 255, B 0) or
// takes channels 1 and 2 off side A.
TEST_F(SubFade, NothingMovesWithoutASelectedSubmaster) {
    for (int seconds : {0, 5}) {
        prepareRecall(seconds);
        w.ActiveSubM = 0;
        w.StartSubTransition();
        EXPECT_EQ(w.MemoryFadeA, 255) << seconds;
        EXPECT_EQ(w.MemoryFadeB, 0) << seconds;
        EXPECT_EQ(w.OutputLevels[1], 0) << seconds;
        EXPECT_EQ(w.OutputLevels[2], 255) << seconds;
        EXPECT_FALSE(w.HiResTimer1->isEnabled()) << seconds;
    }
}

// Snapshot taken by a timer listener on each tick.
struct Step {
    int step, fadeA, fadeB;
    std::vector<int> outputs; // of the free channels, as the last pass left them
    QString readout;
};

TEST_F(SubFade, TimedRecallMovesOneStepPerTickAndEndsOnThe256th) {
    prepareRecall(5);
    // The step timer spreads 255 steps over the fade time: 5000 / 255 = 19.6 ms per tick.
    ASSERT_DOUBLE_EQ(w.HiResTimer1->interval(), 5000.0 / 255.0);

    std::vector<Step> steps;
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        // The snapshot already shows tick k's step and weights (s.step equals k).
        Step s{w.SubFadeStep, w.MemoryFadeA, w.MemoryFadeB, {}, readout()};
        for (const Side& f : sides)
            s.outputs.push_back(w.OutputLevels[f.channel]);
        steps.push_back(s);
        expectUntouched("during the fade");
    });
    std::vector<QString> seconds;
    QObject::connect(w.HiResTimer3, &platform::HiResTimer::Timer, [&] { seconds.push_back(readout()); });

    // Virtual clock time at the start; the whole fade runs inside StartSubTransition, which
    // returns only when it ends.
    const double start = sim.clock().now();
    w.StartSubTransition();

    ASSERT_EQ(steps.size(), 256u) << "the loop ends on the 256th tick";
    EXPECT_EQ(steps[0].readout, QStringLiteral("0"));
    for (int k = 1; k <= 256; ++k) {
        const Step& s = steps[k - 1];
        // Tick 256 moves no weight; it only ends the loop, so the weights stop at 255 and 0.
        const int moved = std::min(k, 255);
        EXPECT_EQ(s.step, k);
        EXPECT_EQ(s.fadeA, 255 - moved) << k;
        EXPECT_EQ(s.fadeB, moved) << k;
    }
    // Each pass mixes the weights of the tick before (tick 1 still shows side A), to the nearest
    // level: 10 to 11 passes the half between the 128th and the 129th tick (10.498, 10.502).
    const struct {
        int tick;
        std::vector<int> outputs; // channels 1, 2, 3, 17
    } expected[] = {
        {1, {0, 255, 10, 255}},     {2, {1, 254, 10, 254}}, {128, {127, 128, 10, 128}},
        {129, {128, 127, 11, 127}}, {256, {255, 0, 11, 0}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(steps[e.tick - 1].outputs, e.outputs) << "tick " << e.tick;
    // 256 ticks of 5000 / 255 ms come to about 5019.6 ms on the virtual clock.
    EXPECT_NEAR(sim.clock().now() - start, 256 * 5000.0 / 255.0, 1e-6);
    // HiResTimer3 counts whole seconds, so a 5 s fade gives five readouts.
    EXPECT_EQ(seconds, (std::vector<QString>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(w.SubFadeSeconds, 5);

    for (const Side& s : sides)
        EXPECT_EQ(w.OutputLevels[s.channel], s.b) << s.channel;
    expectUntouched("after the fade");
    // Ending the fade clears its from and to weights.
    EXPECT_EQ(w.SubFadeFrom, 0);
    EXPECT_EQ(w.SubFadeTo, 0);
    EXPECT_FALSE(w.HiResTimer1->isEnabled());
    EXPECT_FALSE(w.HiResTimer3->isEnabled());
    // Without link mode the bank faders stay where they were.
    EXPECT_EQ(w.BancoA[1]->Value(), 255);
    // Undoing the locks is the caller's.
    EXPECT_EQ(w.SubFadeRunning, 1);
    EXPECT_EQ(w.BusyLock, 1);
}

TEST_F(SubFade, PauseHoldsTheFadeUntilPressedAgain) {
    prepareRecall(5);
    // The fade is paused at step 100, held for 300 ticks and released from inside the
    // three-hundredth held tick.
    constexpr int pausedTicks = 300;
    struct Held {
        int step, fadeA, seconds, output;
    };
    std::vector<Held> held;
    int ticks = 0;
    bool pausedOnce = false;
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        ++ticks;
        if (w.FadesPaused == 1) {
            held.push_back({w.SubFadeStep, w.MemoryFadeA, w.SubFadeSeconds, w.OutputLevels[1]});
            if (static_cast<int>(held.size()) == pausedTicks) {
                pressPause();
                EXPECT_EQ(w.FadesPaused, 0);
                EXPECT_EQ(w.PauseBtn->Picture(), LampOff);
                EXPECT_EQ(fore(w.Label2[56]), Grey);
            }
        } else if (w.SubFadeStep == 100 && !pausedOnce) {
            pausedOnce = true;
            pressPause();
            EXPECT_EQ(w.FadesPaused, 1);
            EXPECT_EQ(w.PauseBtn->Picture(), LampOn);
            EXPECT_EQ(fore(w.Label2[56]), Red);
        } else if (pausedOnce && w.SubFadeStep == 101) {
            EXPECT_EQ(w.MemoryFadeA, 154) << "the fade goes on from where it stood";
        }
    });
    const double start = sim.clock().now();
    w.StartSubTransition();

    ASSERT_EQ(held.size(), static_cast<std::size_t>(pausedTicks));
    const int secondsAtPause = held.front().seconds;
    EXPECT_GE(secondsAtPause, 1);
    for (const Held& h : held) {
        EXPECT_EQ(h.step, 100);
        // 255 − 100 = 155; channel 1 mixes 0 x 155 / 255 + 255 x 100 / 255 = 100.
        EXPECT_EQ(h.fadeA, 155);
        EXPECT_EQ(h.seconds, secondsAtPause) << "the seconds stand still too";
        EXPECT_EQ(h.output, 100);
    }
    EXPECT_EQ(ticks, 256 + pausedTicks) << "no paused tick counts, the releasing one included";
    // Paused ticks still take clock time: 556 ticks of 5000 / 255 ms.
    EXPECT_NEAR(sim.clock().now() - start, ticks * 5000.0 / 255.0, 1e-6);
    EXPECT_EQ(w.SubFadeStep, 256);
    EXPECT_EQ(w.OutputLevels[1], 255);
}

// When paused before the start, the first 40 ticks stay at step 0 with side A at full, and the
// full 256 ticks follow the release.
TEST_F(SubFade, AFadeStartedWhilePausedWaitsAtItsFirstStep) {
    prepareRecall(1);
    pressPause();
    int ticks = 0;
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        if (++ticks <= 40) {
            EXPECT_EQ(w.SubFadeStep, 0);
            EXPECT_EQ(w.MemoryFadeA, 255);
        }
        if (ticks == 40) pressPause();
    });
    w.StartSubTransition();
    EXPECT_EQ(ticks, 40 + 256);
    EXPECT_EQ(w.OutputLevels[1], 255);
}

TEST_F(SubFade, PauseKeyIgnoresOtherButtonsAndRunningChases) {
    struct Case {
        const char* what;
        std::int16_t button;
        std::int16_t chase;
        std::uint8_t pausedBefore;
    };
    // Each case is refused. The marker picture FrameOff and the Teal colour must survive, and the
    // pause flag must keep its earlier value; in the middle-button case it is 1, which shows that
    // the key does not clear it either.
    const Case cases[] = {
        {"right button", PictureKey::RightButton, 0, 0},
        {"middle button", PictureKey::MiddleButton, 0, 1},
        {"chase running", PictureKey::LeftButton, 1, 0},
    };
    for (const Case& k : cases) {
        w.FadesPaused = k.pausedBefore;
        w.ChaseState = k.chase;
        w.PauseBtn->setPicture(FrameOff);
        w.Label2[56]->setForeColor(Teal);
        w.PauseBtn_MouseDown(k.button, 0, 0, 0);
        w.PauseBtn_MouseUp(k.button, 0, 0, 0);
        EXPECT_EQ(w.FadesPaused, k.pausedBefore) << k.what;
        EXPECT_EQ(w.PauseBtn->Picture(), FrameOff) << k.what;
        EXPECT_EQ(fore(w.Label2[56]), Teal) << k.what;
    }
    // A chase being defined does not block it, and the release does nothing.
    w.ChaseState = 3;
    w.FadesPaused = 0;
    pressPause();
    w.PauseBtn_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.FadesPaused, 1);
    EXPECT_EQ(w.PauseBtn->Picture(), LampOn);
}

// Paused before a chase starts, the chase's first fade waits at its first step:
// the pause key still releases it, and the chase goes on.
TEST_F(SubFade, APauseSetBeforeAChaseIsReleasedWhileItRuns) {
    w.Form_Load();
    w.ShowMemory[1][5] = 200;
    w.Tempor->letValue(1);
    pressPause();
    int yields = 0;
    // The hook runs on each yield of the event pump: the 100th yield presses pause again to
    // release it, and the 20000th aborts as a guard.
    sim.pump().setInputHook([&] {
        if (++yields == 100) w.PauseBtn_MouseDown(PictureKey::LeftButton, 0, 0, 0);
        // Were the pause never released, the fade would wait for ever: a reset ends the test.
        if (yields == 20000) platform::abortToken().raise();
    });
    w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0);
    ASSERT_EQ(w.ChaseState, 1);
    // Two seconds of virtual clock cover the chase's first 1 s fade and more.
    sim.clock().advance(2000);
    // Cleared so that later yields no longer run the hook.
    sim.pump().setInputHook({});
    ASSERT_LT(yields, 20000);
    EXPECT_EQ(w.FadesPaused, 0);
    EXPECT_EQ(w.PauseBtn->Picture(), LampOff);
    EXPECT_GE(w.ChaseStep[1], 2) << "the first step's fade ended and the chase went on";
}

TEST_F(SubFade, AbortLeavesTheFadeAtOnce) {
    prepareRecall(2);
    int ticks = 0;
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        // Raising the abort here must unwind out of StartSubTransition with the step at 100 and no
        // end steps run.
        if (++ticks == 100) sim.abort().raise();
    });
    w.StartSubTransition();
    EXPECT_EQ(ticks, 100);
    EXPECT_EQ(w.SubFadeStep, 100);
    EXPECT_EQ(w.SubFadeFrom, 255) << "none of the end steps ran";
}

TEST_F(SubFade, InLinkModeTheFreeChannelsBankFadersFollowTheirOutput) {
    prepareRecall(1);
    w.AssignSub = 1;
    // A keyed channel's fader stands at the bottom; following its output would lift it.
    w.BancoA[keyedChannel]->letValue(255);
    int ticks = 0;
    QObject::connect(w.HiResTimer1, &platform::HiResTimer::Timer, [&] {
        ++ticks;
        // Pausing at tick 50 and releasing at tick 70 add 20 held ticks to the 256.
        if (ticks == 50) pressPause();
        if (ticks == 70) pressPause();
        if (ticks == 55) {
            // Moved by hand while paused: the refused move is put back on the next tick.
            w.BancoA[1]->letValue(17);
            // Skips the checks on this tick only, since the hand move stands until the next tick.
            return;
        }
        // Fader positions are inverted, so a free channel's fader reads 255 minus its output.
        EXPECT_EQ(w.BancoA[1]->Value(), 255 - w.OutputLevels[1]) << ticks;
        EXPECT_EQ(w.BancoA[2]->Value(), 255 - w.OutputLevels[2]) << ticks;
        EXPECT_EQ(w.BancoB[1]->Value(), 255 - w.OutputLevels[17]) << ticks;
        EXPECT_EQ(w.BancoA[keyedChannel]->Value(), 255) << "only free channels follow";
        // The lock taken while the transition writes the faders is down again after each tick.
        EXPECT_EQ(w.FadeBankLock, 0);
    });
    w.StartSubTransition();
    EXPECT_EQ(ticks, 256 + 20);
    EXPECT_EQ(w.PresetA[1], 0) << "the moved faders set no preset level";
    EXPECT_EQ(w.PresetA[17], 0);
    // At the end channel 1 is at 255, so BancoA[1] reads 0; channel 17 is at 0, so BancoB[1] reads
    // 255.
    EXPECT_EQ(w.BancoA[1]->Value(), 0);
    EXPECT_EQ(w.BancoB[1]->Value(), 255);
}

TEST_F(SubFade, StepTimerMovesTheWeightOneUnitTowardsTheEnd) {
    struct Case {
        const char* what;
        std::uint8_t paused, running;
        int from, to, fadeA;
        int step, fadeAAfter, fadeBAfter;
    };
    // In each moving case B becomes 255 − A: down from 100 to 99 gives 156, and up gives 154. The
    // ends clamp, and equal from and to leave A and give 155. With no running transition the tick
    // is only counted; while paused, nothing changes.
    const Case cases[] = {
        {"down", 0, 1, 255, 0, 100, 1, 99, 156},
        {"up", 0, 1, 0, 255, 100, 1, 101, 154},
        {"not below 0", 0, 1, 255, 0, 0, 1, 0, 255},
        {"not above 255", 0, 1, 0, 255, 255, 1, 255, 0},
        {"no direction", 0, 1, 9, 9, 100, 1, 100, 155},
        {"no transition: counted only", 0, 0, 255, 0, 100, 1, 100, 7},
        {"paused", 1, 1, 255, 0, 100, 0, 100, 7},
    };
    for (const Case& k : cases) {
        w.FadesPaused = k.paused;
        w.SubFadeRunning = k.running;
        w.SubFadeFrom = k.from;
        w.SubFadeTo = k.to;
        w.MemoryFadeA = k.fadeA;
        // 7 marks weight B as untouched; any case that recomputes B replaces it.
        w.MemoryFadeB = 7;
        w.SubFadeStep = 0;
        w.HiResTimer1_Timer();
        EXPECT_EQ(w.SubFadeStep, k.step) << k.what;
        EXPECT_EQ(w.MemoryFadeA, k.fadeAAfter) << k.what;
        EXPECT_EQ(w.MemoryFadeB, k.fadeBAfter) << k.what;
    }
}

TEST_F(SubFade, SecondsCounterCountsEachRunningFade) {
    struct Case {
        const char* what;
        std::uint8_t paused, sub, xfade;
        int subSeconds, xfadeSeconds;
        const char* shown;
    };
    // A running, unpaused fade adds one to its own counter and shows it. When paused or with no
    // fade, both counters stay at 3 and 7 and the readout keeps its "-".
    const Case cases[] = {
        {"submaster fade", 0, 1, 0, 4, 0, "4"},
        {"A/B crossfade", 0, 0, 1, 0, 8, "8"},
        {"paused", 1, 1, 1, 3, 7, "-"},
        {"no fade", 0, 0, 0, 3, 7, "-"},
    };
    for (const Case& k : cases) {
        w.FadesPaused = k.paused;
        w.SubFadeRunning = k.sub;
        w.XfadeRunning = k.xfade;
        // Start values of 3 and 7 make each increment visible.
        w.SubFadeSeconds = 3;
        w.XfadeSeconds = 7;
        w.Label4[0]->setCaption(QStringLiteral("-"));
        w.HiResTimer3_Timer();
        if (k.sub && !k.paused) {
            EXPECT_EQ(w.SubFadeSeconds, k.subSeconds) << k.what;
        }
        if (k.xfade && !k.paused) {
            EXPECT_EQ(w.XfadeSeconds, k.xfadeSeconds) << k.what;
        }
        if (k.paused || (!k.sub && !k.xfade)) {
            EXPECT_EQ(w.SubFadeSeconds, 3) << k.what;
            EXPECT_EQ(w.XfadeSeconds, 7) << k.what;
        }
        EXPECT_EQ(readout(), QString::fromLatin1(k.shown)) << k.what;
    }
}

} // namespace
