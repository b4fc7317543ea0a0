// The blackout key: on and off in both preset modes, what it leaves alone,
// its key faces and its refusal during a timed fade.

#include "desk.h"

#include "surface/crossfade.h"

namespace {

struct Blackout : Desk {
    void press() { w.BlOutBtn_MouseDown(PictureKey::LeftButton, 0, 0, 0); }
    void release() { w.BlOutBtn_MouseUp(PictureKey::LeftButton, 0, 0, 0); }

    // Two-preset mode, grand master at 200, channel 1 on preset A at 100,
    // channel 2 switched on by its key, channel 3 the pan channel.
    void twoPresetAt200() {
        w.Blackout = 0;
        twoPreset();
        w.Master->letValue(55);
        ASSERT_EQ(w.GrandMaster, 200);
        w.BancoA[1]->letValue(155);
        ASSERT_EQ(w.OutputLevels[1], 78); // 100 x 200 / 255 = 78.4
        w.ChannelState[2] = ChannelOn;
        w.OutputLevels[2] = 255;
        w.ChannelState[3] = ChannelPan;
        w.OutputLevels[3] = 128;
    }
};

TEST_F(Blackout, TwoPresetModeGoesDarkAndBackToTheSavedLevel) {
    twoPresetAt200();

    press();
    EXPECT_EQ(w.BlOutBtn->Picture(), FramePressed);
    EXPECT_EQ(w.Blackout, 1);
    EXPECT_EQ(w.SavedGrandMaster, 200);
    EXPECT_EQ(w.GrandMaster, 0);
    EXPECT_EQ(fore(w.Label2[27]), Orange);
    EXPECT_EQ(w.OutputLevels[1], 0);
    EXPECT_EQ(w.OutputLevels[2], 255) << "a keyed channel keeps its level";
    EXPECT_EQ(w.OutputLevels[3], 128) << "so does the joystick's";
    EXPECT_EQ(fore(w.Label2[36]), QColor(0, 0, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(0, 0, 0));
    release();
    EXPECT_EQ(w.BlOutBtn->Picture(), FrameOn);
    EXPECT_EQ(w.BlackoutLatched, 1);

    // The grand master fader is ignored meanwhile.
    w.Master->letValue(0);
    EXPECT_EQ(w.GrandMaster, 0);
    EXPECT_EQ(w.OutputLevels[1], 0);
    // Other controls stay live: the preset moves while dark.
    w.BancoA[1]->letValue(55);
    EXPECT_EQ(w.OutputLevels[1], 0);

    press();
    EXPECT_EQ(w.BlOutBtn->Picture(), FramePressed);
    EXPECT_EQ(w.Blackout, 0);
    EXPECT_EQ(w.GrandMaster, 200) << "the level saved, not the fader's";
    EXPECT_EQ(fore(w.Label2[27]), Grey);
    EXPECT_EQ(w.OutputLevels[1], 157); // 200 x 200 / 255 = 156.9
    EXPECT_EQ(w.OutputLevels[2], 255);
    EXPECT_EQ(fore(w.Label2[36]), QColor(200, 100, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(0, 0, 0)) << "bank B carries no weight";
    release();
    EXPECT_EQ(w.BlOutBtn->Picture(), FrameOff);
    EXPECT_EQ(w.BlackoutLatched, 0);
}

TEST_F(Blackout, RefusedWhileATimedFadeRuns) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"timed A/B fade", [](Lumivor& l) { l.XfadeRunning = 1, l.XfadeTime = 3; }},
        {"submaster fade", [](Lumivor& l) { l.SubFadeRunning = 1, l.FadeTime = 5; }},
        {"chase with a fade time", [](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 1; }},
        // Only the fade loop yields while a transition runs: a time set to 0 there
        // changes its pace, and the fade still holds.
        {"submaster fade whose time went to 0", [](Lumivor& l) { l.SubFadeRunning = 1; }},
        {"A/B fade whose time went to 0", [](Lumivor& l) { l.XfadeRunning = 1; }},
    };
    for (std::int32_t blackout : {0, 1}) {
        for (const Case& k : cases) {
            twoPresetAt200();
            w.Blackout = blackout;
            w.BlackoutLatched = static_cast<std::uint8_t>(blackout);
            w.Label2[27]->setForeColor(Teal);
            k.set(w);
            press();
            EXPECT_EQ(w.BlOutBtn->Picture(), FrameRefused) << k.what;
            EXPECT_EQ(w.Blackout, blackout) << k.what;
            EXPECT_EQ(w.GrandMaster, 200) << k.what;
            EXPECT_EQ(w.OutputLevels[1], 78) << k.what;
            EXPECT_EQ(fore(w.Label2[27]), Teal) << k.what;
            release();
            EXPECT_EQ(w.BlOutBtn->Picture(), FrameOff) << k.what;
            EXPECT_EQ(w.BlackoutLatched, blackout) << k.what;
            w.XfadeRunning = w.SubFadeRunning = 0;
            w.ChaseState = 0;
            w.XfadeTime = w.FadeTime = 0;
        }
    }

    // A chase without a fade time does not hold it.
    twoPresetAt200();
    w.ChaseState = 1;
    press();
    EXPECT_EQ(w.Blackout, 1);
}

TEST_F(Blackout, SinglePresetModeRelevelsTheSubmasterAndTheLinkedChannels) {
    singlePreset();
    w.ActiveSubM = 3;
    w.SubOn[3] = 1;
    w.LiveMemory = 0;
    // Channel 9 carries submaster 3 at 200.
    w.EditBuffer[9] = 55;
    w.SubM_Scroll(3);
    ASSERT_EQ(w.OutputLevels[9], 200);
    w.Label4[0]->setCaption(QStringLiteral("x"));

    press();
    EXPECT_EQ(w.SubMasterLevel, 255);
    EXPECT_EQ(w.SubLevels[3], 0);
    EXPECT_EQ(w.OutputLevels[9], 0);
    EXPECT_EQ(readout(), QStringLiteral("x")) << "the submaster leaves the readout alone";
    EXPECT_EQ(w.SubReadoutMute, 0);
    EXPECT_EQ(fore(w.Label2[36]), QColor(0, 0, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(0, 0, 0));

    press();
    EXPECT_EQ(w.GrandMaster, 255);
    EXPECT_EQ(w.SubLevels[3], 255);
    EXPECT_EQ(w.OutputLevels[9], 200);
    EXPECT_EQ(w.SubReadoutMute, 0);
    EXPECT_EQ(tag(), QStringLiteral("LNK")) << "the link master runs after the submaster";
    EXPECT_EQ(fore(w.Label2[36]), QColor(255, 128, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(255, 128, 0));

    // In link mode channel 5 follows the submaster at 200 through the link master.
    w.AssignSub = 1;
    w.ChannelState[5] = ChannelLinked;
    w.EditBuffer[5] = 55;
    w.SubMix[5] = 200;
    w.OutputLevels[5] = 200;
    press();
    EXPECT_EQ(w.OutputLevels[5], 0);
    press();
    EXPECT_EQ(w.OutputLevels[5], 200) << "the link master re-applied the linked channel";
}

} // namespace
