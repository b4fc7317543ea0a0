// Go in two-preset mode: the cut, the timed fade driven tick by tick on the
// virtual clock, its abort and pause, the refusals, and the level colour of
// the crossfade indicators.

#include "desk.h"

#include "surface/crossfade.h"

#include <QObject>

#include <cmath>
#include <vector>

namespace {

// Fixture whose presets() helper gives channel 1 a different level on each preset, so every blend
// of A and B shows up as a distinct output on that one channel.
struct Crossfade : Desk {
    // Channel 1: preset A 100, preset B 200.
    void presets() {
        twoPreset();
        // Faders are inverted: 155 gives preset A level 100 and 55 gives preset B level 200.
        // Channel 1 reads 100 because preset A starts live.
        w.BancoA[1]->letValue(155);
        w.BancoB[1]->letValue(55);
        ASSERT_EQ(w.OutputLevels[1], 100);
    }
};

// Red is the product of the three levels over 255 squared, green is half of that, and both are
// rounded half to even; blue stays 0. For 200, 100, 50, red is 1000000 / 65025 = 15.4, so 15, and
// green is 7.7, so 8.
TEST(LevelColour, RoundsHalvesToEven) {
    struct Case {
        int a, b, c;
        QRgb expected;
    };
    const Case cases[] = {
        {255, 255, 255, qRgb(255, 128, 0)}, // g = 127.5
        {1, 255, 255, qRgb(1, 0, 0)},       // g = 0.5, not 1
        {3, 255, 255, qRgb(3, 2, 0)},       // g = 1.5
        {255, 255, 128, qRgb(128, 64, 0)},  {255, 0, 255, qRgb(0, 0, 0)},
        {0, 255, 255, qRgb(0, 0, 0)},       {200, 100, 50, qRgb(15, 8, 0)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(QColor(LevelColour(k.a, k.b, k.c)), QColor(k.expected)) << k.a << " " << k.b << " " << k.c;
}

// With XfadeTime 0, Go cuts. The lamp lights on press and goes out on release, and the click swaps
// the bank weights outright. The B letter takes the colour of bank B 255 through master B 128,
// which is red 128 and green 64.
TEST_F(Crossfade, GoWithoutATimeCutsToTheOtherPreset) {
    presets();
    w.MasterBLevel = 128;
    w.Go_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(w.Go->Picture(), FrameOn);
    w.Go_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(w.Go->Picture(), LampOff);
    w.Go_Click();
    EXPECT_EQ(w.GoPressed, 1);
    EXPECT_EQ(fore(w.Label2[17]), Orange);
    EXPECT_EQ(w.BankALevel, 0);
    EXPECT_EQ(w.BankBLevel, 255);
    EXPECT_EQ(w.TransferPosition, 0);
    EXPECT_EQ(w.XfadePosition, 255);
    EXPECT_EQ(w.TransferNew->Value(), 255);
    EXPECT_EQ(w.Transfer->Value(), 255);
    EXPECT_EQ(w.OutputLevels[1], 100) << "preset B 200 through master B at 128";
    EXPECT_EQ(fore(w.Label2[36]), QColor(0, 0, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(128, 64, 0));
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.XfadeRunning, 0);

    // And back to A; the crossfader's handler ignored the cut's own write.
    w.MasterBLevel = 255;
    w.Go_Click();
    EXPECT_EQ(w.XfadePosition, 0);
    EXPECT_EQ(w.BankALevel, 255);
    EXPECT_EQ(w.TransferNew->Value(), 0);
    EXPECT_EQ(w.Transfer->Value(), 0);
    EXPECT_EQ(w.OutputLevels[1], 100);
    EXPECT_EQ(fore(w.Label2[36]), QColor(255, 128, 0));
}

TEST_F(Crossfade, RefusedGoDoesNothing) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"crossfader between its ends",
         [](Lumivor& l) {
             // FaderLock keeps the crossfader's handler from blending. The weights therefore stay
             // on A while the fader sits off its end, and that position alone must refuse Go.
             l.FaderLock = 1;
             l.TransferNew->letValue(100);
             l.FaderLock = 0;
         }},
        {"single-preset mode", [](Lumivor& l) { l.SinglePresetMode = 1; }},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }},
        {"chase being defined", [](Lumivor& l) { l.ChaseState = 3; }},
    };
    for (const Case& k : cases) {
        presets();
        k.set(w);
        w.Label2[17]->setForeColor(Grey);
        // Press, click and release run in the order of a real press. A refused Go must leave the
        // lamp, the Go flag, the legend and the weights where presets() put them.
        w.Go_MouseDown(1, 0, 0, 0);
        w.Go_Click();
        w.Go_MouseUp(1, 0, 0, 0);
        EXPECT_EQ(w.Go->Picture(), LampOff) << k.what;
        EXPECT_EQ(w.GoPressed, 0) << k.what;
        EXPECT_EQ(fore(w.Label2[17]), Grey) << k.what;
        EXPECT_EQ(w.XfadePosition, 0) << k.what;
        EXPECT_EQ(w.BankALevel, 255) << k.what;
        EXPECT_EQ(w.OutputLevels[1], 100) << k.what;
        w.BusyLock = 0;
        w.ChaseState = 0;
    }
}

// With the crossfader set halfway, neither side is fully live. Both the cut and the timed fade
// therefore return at once: no weight moves, no lock is taken and the fade timer never starts.
TEST_F(Crossfade, CutAndFadeNeedAPresetFullyLive) {
    presets();
    w.XfadePosition = 128;
    w.CutAB();
    w.FadeAB();
    EXPECT_EQ(w.BankALevel, 255);
    EXPECT_EQ(w.XfadePosition, 128);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.XfadeRunning, 0);
    EXPECT_FALSE(w.HiResTimer11->isEnabled());
}

// Snapshot taken on each fade-timer tick: the step count, both bank weights, channel 1's output,
// and the colours of the A letter, the B letter and the legend at Label2[5].
struct Tick {
    int step, bankA, bankB, output;
    QColor letterA, letterB, grand;
};

TEST_F(Crossfade, TimedFadeMovesOneStepPerTickAndEndsOnThe256th) {
    presets();
    w.Go_Click(); // cut to B, so the fade runs from B back to A
    // A time of 1 s spreads the fade over 255 steps, one tick every 1000 / 255 ms, which is about
    // 3.92 ms.
    w.Tempor->letValue(1);
    ASSERT_EQ(w.XfadeTime, 1);
    ASSERT_DOUBLE_EQ(w.HiResTimer11->interval(), 1000.0 / 255.0);

    std::vector<Tick> ticks;
    // Go_Click returns only after the fade has run on the simulated clock, so the vector is
    // complete once it returns.
    QObject::connect(w.HiResTimer11, &platform::HiResTimer::Timer, [&] {
        ticks.push_back({w.XfadeStep, w.BankALevel, w.BankBLevel, w.OutputLevels[1], fore(w.Label2[36]),
                         fore(w.Label2[35]), fore(w.Label2[5])});
    });
    const double start = sim.clock().now();
    w.Go_Click();

    ASSERT_EQ(ticks.size(), 256u) << "the loop ends on the 256th tick";
    for (int k = 1; k <= 256; ++k) {
        const Tick& t = ticks[k - 1];
        // Step 256 keeps the weight clamped at 255. That extra tick only ends the loop, which is
        // why the clock advances by 256 intervals.
        const int a = std::min(k, 255);
        EXPECT_EQ(t.step, k);
        EXPECT_EQ(t.bankA, a) << k;
        EXPECT_EQ(t.bankB, 255 - a) << k;
        EXPECT_EQ(t.letterA, QColor(LevelColour(a, 255, 255))) << k;
        EXPECT_EQ(t.letterB, QColor(LevelColour(255 - a, 255, 255))) << k;
        EXPECT_EQ(t.grand, Red) << "the desk is locked during the fade";
    }
    // Each pass mixes the weights of the tick before: channel 1 is 100 x A / 255 + 200 x (255 - A) / 255,
    // to the nearest level (199.6 is 200, 149.8 is 150: truncation would give 199 and 149).
    const std::pair<int, int> outputs[] = {{1, 200},   {2, 200},   {3, 199},   {128, 150},
                                           {129, 150}, {130, 149}, {255, 100}, {256, 100}};
    for (const auto& [k, level] : outputs)
        EXPECT_EQ(ticks[k - 1].output, level) << k;
    // Bank A at 1 gives green 0.5, rounded to 0. Bank B at 254 gives green of exactly 127.
    EXPECT_EQ(ticks[0].letterA, QColor(1, 0, 0)) << "half to even";
    EXPECT_EQ(ticks[0].letterB, QColor(254, 127, 0));
    EXPECT_NEAR(sim.clock().now() - start, 256 * 1000.0 / 255.0, 1e-6);

    // After the last tick, the end steps park the position at the A end, release the locks, stop
    // both timers and grey the legends.
    EXPECT_EQ(w.XfadePosition, 0);
    EXPECT_EQ(w.BankALevel, 255);
    EXPECT_EQ(w.Transfer->Value(), 0);
    EXPECT_EQ(w.OutputLevels[1], 100);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.XfadeRunning, 0);
    EXPECT_FALSE(w.HiResTimer11->isEnabled());
    EXPECT_FALSE(w.HiResTimer3->isEnabled());
    EXPECT_EQ(fore(w.Label2[5]), Grey) << "legends released";
    EXPECT_EQ(fore(w.Label2[17]), Grey);
}

// Without a prior cut, this fade runs from A to B. Raising the abort token on tick 100 leaves
// Go_Click at once. Bank A stands at 255 - 100 = 155, the position never flips and both running
// flags stay set.
TEST_F(Crossfade, AbortLeavesTheFadeAtOnce) {
    presets();
    w.Tempor->letValue(2);
    int ticks = 0;
    QObject::connect(w.HiResTimer11, &platform::HiResTimer::Timer, [&] {
        if (++ticks == 100) sim.abort().raise();
    });
    w.Go_Click();
    EXPECT_EQ(ticks, 100);
    // None of the end steps ran: the reset that raised the token clears the rest.
    EXPECT_EQ(w.XfadePosition, 0);
    EXPECT_EQ(w.BankALevel, 155);
    EXPECT_EQ(w.XfadeRunning, 1);
    EXPECT_EQ(w.BusyLock, 1);
}

// The fade runs from A to B. At step 100 the pause flag freezes bank A at 155 while the fade timer
// keeps ticking, and the HiResTimer16 slot clears the flag on its fifth tick.
TEST_F(Crossfade, PauseHoldsTheWeightsUntilReleased) {
    presets();
    w.Tempor->letValue(1);
    std::vector<int> heldSteps;
    int monitorTicks = 0;
    QObject::connect(w.HiResTimer11, &platform::HiResTimer::Timer, [&] {
        if (w.FadesPaused) heldSteps.push_back(w.BankALevel);
        // Checking monitorTicks == 0 makes the pause happen once. After release the step can still
        // read 100 on the next tick, but the counter is then 5 and blocks a second pause.
        if (w.XfadeStep == 100 && monitorTicks == 0) w.FadesPaused = 1;
    });
    QObject::connect(w.HiResTimer16, &platform::HiResTimer::Timer, [&] {
        if (w.FadesPaused && ++monitorTicks == 5) w.FadesPaused = 0;
    });
    w.Go_Click();
    // More than ten held ticks shows that the fade timer kept firing without advancing the
    // weights.
    ASSERT_GT(heldSteps.size(), 10u);
    for (int a : heldSteps)
        EXPECT_EQ(a, 155);
    // The fade still completes all 256 steps, ending with B fully live and channel 1 at preset B's
    // level of 200.
    EXPECT_EQ(w.XfadeStep, 256);
    EXPECT_EQ(w.XfadePosition, 255);
    EXPECT_EQ(w.BankBLevel, 255);
    EXPECT_EQ(w.OutputLevels[1], 200);
}

} // namespace
