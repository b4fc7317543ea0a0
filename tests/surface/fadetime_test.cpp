// The fade-time fader and its four keys: which time they set in each mode,
// the step interval handed to the fade timer, the bounds and the refusals.

#include "desk.h"

namespace {

using FadeTime = Desk;

TEST_F(FadeTime, FaderSetsTheTimeOfTheCurrentModeAndItsStepInterval) {
    struct Case {
        int seconds;
        double interval;
        QColor legend;
    };
    const Case cases[] = {
        {0, 1.0, Grey}, // a read-back 0 becomes 1 ms
        {1, 1000.0 / 255.0, Orange},
        {10, 10000.0 / 255.0, Orange},
        {900, 900000.0 / 255.0, Orange},
    };

    twoPreset();
    for (const Case& k : cases) {
        w.Tempor->letValue(k.seconds);
        EXPECT_EQ(w.XfadeTime, k.seconds);
        EXPECT_DOUBLE_EQ(w.HiResTimer11->interval(), k.interval) << k.seconds;
        EXPECT_EQ(caption(w.Text2), QString::number(k.seconds));
        EXPECT_EQ(fore(w.Label2[8]), k.legend) << k.seconds;
    }
    EXPECT_EQ(w.FadeTime, 0);
    EXPECT_EQ(w.HiResTimer1->interval(), 0.0) << "the other mode's timer is left alone";

    singlePreset();
    for (const Case& k : cases) {
        w.Tempor->letValue(k.seconds);
        EXPECT_EQ(w.FadeTime, k.seconds);
        EXPECT_DOUBLE_EQ(w.HiResTimer1->interval(), k.interval) << k.seconds;
        EXPECT_EQ(caption(w.Text2), QString::number(k.seconds));
        EXPECT_EQ(fore(w.Label2[8]), k.legend) << k.seconds;
    }
    EXPECT_EQ(w.XfadeTime, 900);
}

TEST_F(FadeTime, KeysStepTheStoredTimeWithinItsBounds) {
    struct Case {
        int from;
        void (Lumivor::*key)();
        int to;
        QColor legend; // the keys paint only in the direction they move
    };
    const Case cases[] = {
        {895, &Lumivor::SSCommand1_10_Click, 900, Orange}, {900, &Lumivor::SSCommand1_Click, 900, Orange},
        {0, &Lumivor::SSCommand1_Click, 1, Orange},        {5, &Lumivor::SSCommand2_10_Click, 0, Grey},
        {0, &Lumivor::SSCommand2_Click, 0, Grey},          {12, &Lumivor::SSCommand2_Click, 11, Orange},
    };
    for (bool single : {false, true}) {
        for (const Case& k : cases) {
            single ? singlePreset() : twoPreset();
            w.Tempor->letValue(k.from);
            (w.*k.key)();
            const int stored = single ? w.FadeTime : w.XfadeTime;
            EXPECT_EQ(stored, k.to) << k.from << (single ? " single" : " two-preset");
            EXPECT_EQ(w.Tempor->Value(), k.to);
            EXPECT_EQ(fore(w.Label2[8]), k.legend) << k.from;
        }
    }

    // In single-preset mode with a chase running, reaching 0 frees the A-master legend.
    singlePreset();
    w.Tempor->letValue(1);
    w.ChaseState = 1;
    w.Label2[0]->setForeColor(Red);
    w.SSCommand2_Click();
    EXPECT_EQ(fore(w.Label2[0]), Grey);
}

TEST_F(FadeTime, CrossfaderBetweenItsEndsLocksTheAbTime) {
    twoPreset();
    w.Tempor->letValue(7);
    w.TransferNew->letValue(128);
    w.Tempor->letValue(30);
    EXPECT_EQ(w.XfadeTime, 7);
    EXPECT_EQ(caption(w.Text2), "7");
    w.SSCommand1_Click();
    w.SSCommand2_10_Click();
    EXPECT_EQ(w.XfadeTime, 7);
    EXPECT_EQ(w.Tempor->Value(), 30) << "the fader stays where the operator put it";

    // Back at an end, a key steps the stored time, not the fader's position.
    w.TransferNew->letValue(255);
    w.SSCommand1_Click();
    EXPECT_EQ(w.XfadeTime, 8);
    EXPECT_EQ(w.Tempor->Value(), 8);
}

TEST_F(FadeTime, FlashModeAndMusicChaseHoldTheSubmasterTime) {
    for (bool flash : {true, false}) {
        singlePreset();
        w.Tempor->letValue(4);
        if (flash)
            w.SubFlashMode = 1;
        else
            w.AudioGo = 1;
        w.Tempor->letValue(20);
        w.SSCommand1_10_Click();
        EXPECT_EQ(w.FadeTime, 4) << flash;
        EXPECT_EQ(caption(w.Text2), "4") << flash;
        EXPECT_EQ(w.Tempor->Value(), 20) << "the key did not write the fader";
        w.SubFlashMode = 0;
        w.AudioGo = 0;
    }
}

TEST_F(FadeTime, ANewTimeDuringAFadeChangesTheStepFromTheNextTick) {
    twoPreset();
    // The fader synchroniser keeps the manual crossfader on the fade's position, between
    // its ends, where this handler refuses a new A/B time; this is about the handler alone.
    w.HiResTimer14->setEnabled(false);
    w.Tempor->letValue(1);
    int ticks = 0;
    QObject::connect(w.HiResTimer11, &platform::HiResTimer::Timer, [&] {
        // The fade-time fader stays live while the desk is busy.
        if (++ticks == 128) w.Tempor->letValue(2);
    });
    const double start = sim.clock().now();
    w.Go_Click();
    EXPECT_EQ(ticks, 256);
    EXPECT_NEAR(sim.clock().now() - start, 128 * 1000.0 / 255.0 + 128 * 2000.0 / 255.0, 1e-6);
}

} // namespace
