// The fader synchroniser: faders of driven channels parked, refused moves
// undone at the next tick, the crossfader of each mode and state, link mode's
// holds, the faders that only show a value, and its legends.

#include "console_desk.h"

#include "fader/scroller.h"
#include "platform/joystick_sim.h"
#include "tests/support/atyield.h"

#include <QEvent>

namespace {

using namespace consoletest;

struct Synchroniser : ConsoleDesk {
    platform::joystick::ScopedSimulation joy;

    // The state a console reset leaves: single-preset mode, group 1, every master full.
    void SetUp() override { w.InitDesk(); }

    void twoPreset() {
        w.LeaveSinglePreset();
        ASSERT_EQ(w.SinglePresetMode, 0);
    }

    void tick() { w.HiResTimer14_Timer(); }

    // Places a fader without running its handler's work.
    void place(Scroller* f, int value) {
        w.FaderLock = 1;
        f->letValue(value);
        w.FaderLock = 0;
    }
};

TEST_F(Synchroniser, FadersOfChannelsDrivenByAKeyOrTheJoystickGoToTheBottom) {
    struct Case {
        bool single;
        int group, channel;
        std::uint8_t state;
        int position; // of the faders below the channel
        bool parksA, parksB;
    };
    const Case cases[] = {
        {false, 1, 3, ChannelOn, 3, true, true}, // both rows show the channel in two-preset mode
        {false, 3, 37, ChannelPan, 5, true, true},      {false, 4, 64, ChannelTilt, 16, true, true},
        {false, 2, 20, ChannelLinked, 4, false, false}, {false, 2, 20, ChannelFree, 4, false, false},
        {true, 1, 20, ChannelTilt, 4, false, true},     {true, 2, 35, ChannelOn, 3, true, false},
        {true, 2, 51, ChannelPan, 3, false, true},      {true, 2, 51, ChannelLinked, 3, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.channel);
        w.InitDesk();
        if (!k.single) twoPreset();
        w.PageChoise_Click(static_cast<std::int16_t>(k.group));
        place(w.BancoA[k.position], 100);
        place(w.BancoB[k.position], 100);
        w.ChannelState[k.channel] = k.state;
        w.OutputLevels[k.channel] = 222;
        tick();
        EXPECT_EQ(w.BancoA[k.position]->Value(), k.parksA ? 255 : 100);
        EXPECT_EQ(w.BancoB[k.position]->Value(), k.parksB ? 255 : 100);
        EXPECT_EQ(w.OutputLevels[k.channel], 222) << "the driven channel keeps its level";
        EXPECT_EQ(w.PresetA[k.channel], 0);
        EXPECT_EQ(w.PresetB[k.channel], 0);
    }
}

TEST_F(Synchroniser, FreeChannelsOfTheRecalledSubmasterShowTheBottom) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        bool parks;
    };
    const Case cases[] = {
        {"free channel with no preset", [](Lumivor&) {}, true},
        {"a preset level of its own", [](Lumivor& l) { l.PresetA[5] = l.PresetA[21] = 10; }, false},
        {"programming mode", [](Lumivor& l) { l.ProgramMode = 1; }, false},
        {"link mode", [](Lumivor& l) { l.AssignSub = 1; }, false},
    };
    for (const Case& k : cases) {
        w.InitDesk();
        w.ShowMemory[ShowRecallRow][5] = 200;
        w.ShowMemory[ShowRecallRow][21] = 1;
        for (Scroller* f : {w.BancoA[5], w.BancoB[5], w.BancoA[6]})
            place(f, 100);
        k.set(w);
        tick();
        EXPECT_EQ(w.BancoA[5]->Value(), k.parks ? 255 : 100) << k.what;
        EXPECT_EQ(w.BancoB[5]->Value(), k.parks ? 255 : 100) << k.what;
        EXPECT_EQ(w.BancoA[6]->Value(), 100) << k.what << ": not in the submaster";
        w.ProgramMode = 0;
        w.AssignSub = 0;
    }

    // Two-preset mode leaves them alone.
    twoPreset();
    w.ShowMemory[ShowRecallRow][5] = 200;
    place(w.BancoA[5], 100);
    tick();
    EXPECT_EQ(w.BancoA[5]->Value(), 100);
}

TEST_F(Synchroniser, GrandMasterSpringsBackDuringATimedFadeOrBlackout) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
        bool held;
        QColor grand, blackout;
    };
    const Case cases[] = {
        {"timed submaster fade", [](Lumivor& l) { l.SubFadeRunning = 1, l.FadeTime = 5; }, true, Red, Red},
        {"chase with a fade time", [](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 1; }, true, Red, Red},
        {"timed A/B fade", [](Lumivor& l) { l.XfadeRunning = 1, l.XfadeTime = 2; }, true, Red, Red},
        {"blackout", [](Lumivor& l) { l.Blackout = 1; }, true, Red, Orange},
        // Only a fade loop yields while a transition runs: its time set to 0 there
        // changes its pace, and it still holds the desk.
        {"submaster fade whose time went to 0", [](Lumivor& l) { l.SubFadeRunning = 1; }, true, Red, Red},
        {"A/B fade whose time went to 0", [](Lumivor& l) { l.XfadeRunning = 1; }, true, Red, Red},
        {"free desk", [](Lumivor&) {}, false, Grey, Grey},
    };
    for (const Case& k : cases) {
        w.InitDesk();
        w.Master->letValue(55);
        ASSERT_EQ(w.GrandMaster, 200);
        k.set(w);
        w.Master->letValue(0);
        const int moved = w.Master->Value();
        // The timer's own cadence: the next tick comes within 60 ms.
        sim.clock().advance(60);
        EXPECT_EQ(w.Master->Value(), k.held ? 55 : moved) << k.what;
        EXPECT_EQ(w.GrandMaster, k.held ? 200 : 255) << k.what;
        EXPECT_EQ(w.Label2[5]->ForeColor(), k.grand) << k.what;
        EXPECT_EQ(w.Label2[27]->ForeColor(), k.blackout) << k.what;
        w.SubFadeRunning = w.XfadeRunning = 0;
        w.ChaseState = 0;
        w.Blackout = 0;
        w.FadeTime = w.XfadeTime = 0;
    }
}

TEST_F(Synchroniser, TheCrossfaderThatFitsTheModeIsShown) {
    // Single-preset mode: the display crossfader at the top.
    w.TransferPosition = 100;
    place(w.Transfer, 77);
    tick();
    EXPECT_FALSE(w.Transfer->isHidden());
    EXPECT_TRUE(w.TransferNew->isHidden());
    EXPECT_EQ(w.Transfer->Value(), 0);
    EXPECT_EQ(w.Label2[46]->ForeColor(), Teal);

    // Two-preset mode, free, A/B time 0: the operator's crossfader, not written.
    twoPreset();
    place(w.TransferNew, 40);
    tick();
    EXPECT_TRUE(w.Transfer->isHidden());
    EXPECT_FALSE(w.TransferNew->isHidden());
    EXPECT_EQ(w.TransferNew->Value(), 40);
    EXPECT_EQ(w.Label2[46]->ForeColor(), Grey);

    // Locked: both show the crossfade position; the manual one runs no crossfade.
    for (auto lock :
         {+[](Lumivor& l) { l.BusyLock = 1; }, +[](Lumivor& l) { l.ChaseState = 1, l.FadeTime = 2; }}) {
        place(w.TransferNew, 0);
        w.Transfer->hide();
        w.TransferNew->show();
        w.TransferPosition = 100;
        const std::int32_t bankA = w.BankALevel;
        lock(w);
        tick();
        EXPECT_FALSE(w.Transfer->isHidden());
        EXPECT_TRUE(w.TransferNew->isHidden());
        EXPECT_EQ(w.Transfer->Value(), 155);
        EXPECT_EQ(w.TransferNew->Value(), 155);
        EXPECT_EQ(w.BankALevel, bankA);
        EXPECT_EQ(w.FaderLock, 0);
        w.BusyLock = 0;
        w.ChaseState = 0;
        w.FadeTime = 0;
    }

    // Free with an A/B time: visibility stays as the fade left it, both follow the position.
    w.XfadeTime = 3;
    w.TransferPosition = 0;
    w.TransferNew->letValue(0); // a drag; with an A/B time it only flips the side
    tick();
    EXPECT_FALSE(w.Transfer->isHidden());
    EXPECT_TRUE(w.TransferNew->isHidden());
    EXPECT_EQ(w.Transfer->Value(), 255);
    EXPECT_EQ(w.TransferNew->Value(), 255);
    EXPECT_EQ(w.Label2[46]->ForeColor(), Teal);
}

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(Synchroniser, AnIdleTickLeavesTheCrossfaderLegendUnpainted) {
    w.show();
    QApplication::processEvents();
    Legend* legend = w.Label2[46];
    ASSERT_TRUE(legend->isVisible());
    tick();
    QApplication::processEvents();
    PaintCounter counter;
    legend->installEventFilter(&counter);
    for (bool single : {true, false}) {
        SCOPED_TRACE(single);
        if (!single) {
            twoPreset();
            tick();
            QApplication::processEvents();
        }
        counter.paints = 0;
        tick();
        QApplication::processEvents();
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(legend->ForeColor(), single ? Teal : Grey);
    }
    // The counter sees a real change of colour.
    legend->setForeColor(Orange);
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

TEST_F(Synchroniser, DuringATimedCrossfadeTheManualCrossfaderFollowsThePosition) {
    twoPreset();
    w.Tempor->letValue(1);
    ASSERT_EQ(w.XfadeTime, 1);
    int ticks = 0;
    // Connected after the window's own handler, so it sees each tick's result.
    QObject::connect(w.HiResTimer14, &platform::HiResTimer::Timer, [&] {
        if (w.XfadeRunning == 0) return;
        ++ticks;
        EXPECT_EQ(w.TransferNew->Value(), 255 - w.TransferPosition);
        EXPECT_EQ(w.Transfer->Value(), 255 - w.TransferPosition);
        EXPECT_TRUE(w.TransferNew->isHidden());
        EXPECT_EQ(w.Label2[5]->ForeColor(), Red);
    });
    w.Go_Click();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(w.TransferPosition, 0);
    sim.clock().advance(60);
    EXPECT_EQ(w.TransferNew->Value(), 255);
    EXPECT_EQ(w.Label2[5]->ForeColor(), Grey);
}

TEST_F(Synchroniser, LinkModeFreezesTheSubmasterAndFreesTheLinkMaster) {
    w.ActiveSubM = 3; // its fader and the submaster master stand at full after the reset
    ASSERT_EQ(w.SubM[3]->Value(), 0);
    ASSERT_EQ(w.RegMaster->Value(), 0);

    // Link off, both at full: the link master moves, but springs back to its capture.
    w.MasterB->letValue(100);
    ASSERT_EQ(w.MasterBLevel, 155);
    w.Label2[43]->setCaption(QStringLiteral("X"));
    tick();
    EXPECT_EQ(w.MasterB->Value(), 0);
    EXPECT_EQ(w.MasterBLevel, 255);
    EXPECT_EQ(w.Label2[51]->ForeColor(), Grey);
    EXPECT_EQ(w.Label2[11]->ForeColor(), Teal);
    EXPECT_EQ(tag(), "X") << "the synchroniser's writes show no readout";

    // Link on: the link master is free and captured; the submaster faders freeze.
    w.AssignSub = 1;
    w.MasterB->letValue(60);
    w.SubM[3]->letValue(120);
    w.RegMaster->letValue(50);
    tick();
    EXPECT_EQ(w.SubM[3]->Value(), 0);
    EXPECT_EQ(w.RegMaster->Value(), 0);
    EXPECT_EQ(w.MasterB->Value(), 60);
    EXPECT_EQ(w.MasterBCapture, 60);
    EXPECT_EQ(w.Label2[11]->ForeColor(), Grey);
    w.BusyLock = 1;
    tick();
    EXPECT_EQ(w.Label2[11]->ForeColor(), Red);
    w.BusyLock = 0;

    // Link off again: the link master keeps the position it had in link mode.
    w.AssignSub = 0;
    tick();
    EXPECT_EQ(w.MasterB->Value(), 60);
    EXPECT_EQ(w.MasterBLevel, 195);
    EXPECT_EQ(w.Label2[3]->ForeColor(), Grey);

    // The submaster fader below full: the link master is refused and springs back.
    w.SubM[3]->letValue(30);
    w.MasterB->letValue(0);
    tick();
    EXPECT_EQ(w.MasterB->Value(), 60);
    EXPECT_EQ(w.MasterBLevel, 195);
    EXPECT_EQ(w.Label2[51]->ForeColor(), Teal);

    // No current submaster: it shows the level in force at every tick.
    w.ActiveSubM = 0;
    w.MasterB->letValue(10);
    tick();
    EXPECT_EQ(w.MasterB->Value(), 60);
}

// "submasters" turns grey at the next tick when nothing holds it: no chase
// running and no submaster key held in flash mode; in two-preset mode teal.
TEST_F(Synchroniser, SubmastersLegendFollowsTheMode) {
    struct Case {
        const char* what;
        void (*set)(Synchroniser&);
        QColor before, after;
    };
    const Case cases[] = {
        {"idle after the lock of a timed fade", [](Synchroniser& d) { d.w.LabelsOn(); }, Red, Grey},
        {"a submaster key held in flash mode",
         [](Synchroniser& d) {
             d.w.SubFlash_Click();
             d.w.SubMCmd_MouseDown(3, PictureKey::LeftButton, 0, 1, 1);
         },
         Green, Green},
        {"a chase running with a fade time",
         [](Synchroniser& d) {
             d.w.Tempor->letValue(2);
             d.w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 1, 1);
         },
         Red, Red},
        // Nothing else paints it in two-preset mode; a stray colour is put there.
        {"two-preset mode",
         [](Synchroniser& d) {
             d.twoPreset();
             d.w.Label2[34]->setForeColor(Grey);
         },
         Grey, Teal},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.InitDesk();
        k.set(*this);
        ASSERT_EQ(w.Label2[34]->ForeColor(), k.before);
        tick();
        EXPECT_EQ(w.Label2[34]->ForeColor(), k.after);
    }
}

TEST_F(Synchroniser, TwoPresetModeParksTheSubmasterFaders) {
    twoPreset();
    for (int i = 1; i <= SubmasterCount; ++i)
        w.SubM[i]->letValue(100);
    w.RegMaster->letValue(100);
    tick();
    for (int i = 1; i <= SubmasterCount; ++i)
        EXPECT_EQ(w.SubM[i]->Value(), 0) << i;
    EXPECT_EQ(w.RegMaster->Value(), 0);
    for (int l : {3, 11, 33, 34})
        EXPECT_EQ(w.Label2[l]->ForeColor(), Teal) << l;
}

TEST_F(Synchroniser, ALockedDeskHoldsTheBankFadersMastersAndSubmasterFaders) {
    // Two-preset mode: each row holds its own preset.
    twoPreset();
    w.BancoA[1]->letValue(155);
    w.BancoB[1]->letValue(205);
    w.MasterA->letValue(55);
    ASSERT_EQ(w.PresetA[1], 100);
    ASSERT_EQ(w.PresetB[1], 50);
    w.BusyLock = 1;
    for (Scroller* f : {w.BancoA[1], w.BancoB[1], w.MasterA, w.MasterB})
        f->letValue(128);
    tick();
    EXPECT_EQ(w.BancoA[1]->Value(), 155);
    EXPECT_EQ(w.BancoB[1]->Value(), 205);
    EXPECT_EQ(w.MasterA->Value(), 55);
    EXPECT_EQ(w.MasterB->Value(), 0);
    EXPECT_EQ(w.PresetA[1], 100);
    EXPECT_EQ(w.FaderLock, 0);

    // Single-preset mode: the lower row holds channels 17..32 of the one preset,
    // and the submaster faders their last accepted positions.
    w.BusyLock = 0;
    w.InitDesk();
    w.BancoB[1]->letValue(205);
    ASSERT_EQ(w.PresetA[17], 50);
    w.SubPositions[2] = 40;
    w.SubPositions[SubmasterCount + 1] = 7;
    w.BusyLock = 1;
    w.BancoB[1]->letValue(0);
    tick();
    EXPECT_EQ(w.BancoB[1]->Value(), 205);
    EXPECT_EQ(w.SubM[2]->Value(), 40);
    EXPECT_EQ(w.RegMaster->Value(), 7);

    // Link mode leaves the bank faders to the linked channels.
    w.AssignSub = 1;
    place(w.BancoB[1], 0);
    tick();
    EXPECT_EQ(w.BancoB[1]->Value(), 0);
}

TEST_F(Synchroniser, FadersThatOnlyShowAValue) {
    // No interface: the refresh fader shows the period, its legend teal.
    w.Scelta = SceltaNone;
    w.OutputInterval = 35;
    tick();
    EXPECT_EQ(w.Scroller1->Value(), 35);
    EXPECT_EQ(w.Label2[12]->ForeColor(), Teal);
    w.Scelta = SceltaFerrant;
    tick();
    EXPECT_EQ(w.Label2[12]->ForeColor(), Orange);
    w.OutputInterval = 1;
    tick();
    EXPECT_EQ(w.Label2[12]->ForeColor(), Grey);

    // No chase: the rate fader shows the current rate.
    w.CurrentChaseRate = 17;
    tick();
    EXPECT_EQ(w.Rate->Value(), 17);

    // Music chase or submaster flash: the fade-time fader shows 0, the time stays.
    for (int flash : {1, 0}) {
        w.Tempor->letValue(4);
        ASSERT_EQ(w.FadeTime, 4);
        if (flash)
            w.SubFlashMode = 1;
        else
            w.AudioGo = 1;
        tick();
        EXPECT_EQ(w.Tempor->Value(), 0) << flash;
        EXPECT_EQ(w.FadeTime, 4) << flash;
        w.SubFlashMode = 0;
        w.AudioGo = 0;
    }
}

TEST_F(Synchroniser, APositionOutsideAFadersRangeIsSkippedAndTheTickGoesOn) {
    // Before any reset the chase rate is 0, below the rate fader's range.
    console = std::make_unique<Lumivor>();
    Lumivor& fresh = *console;
    ASSERT_EQ(fresh.CurrentChaseRate, 0);
    const int rate = fresh.Rate->Value();
    fresh.Blackout = 1;
    fresh.HiResTimer14_Timer();
    EXPECT_EQ(fresh.Rate->Value(), rate);
    EXPECT_EQ(fresh.Label2[27]->ForeColor(), Orange) << "the steps after the rate ran";
}

} // namespace

// ---- Input at the yields of the tick ----------------------------------------------------------
// Parking the fader of a channel that a key drives runs the bank handler, which
// yields: the operator's input runs there, in the middle of the tick.

struct SynchroniserYields : Synchroniser {
    // Channel 5 switched on by its key, so the tick's first write yields.
    void channelOn() {
        w.OnOffBtn_Click();
        w.AllLight_Click(5);
        w.OnOffBtn_Click();
        ASSERT_EQ(w.ChannelState[5], ChannelOn);
    }
    // Submaster 3 of page 1 recalled (its fader and the submaster master at full).
    void recall() {
        w.ShowMemory[3][40] = 200;
        w.SubMCmd_Click(3);
        ASSERT_EQ(w.ActiveSubM, 3);
    }
};

TEST_F(SynchroniserYields, TheSubmasterGoneAtTheFirstYieldIsNotReadLater) {
    struct Case {
        const char* what;
        void (*select)(SynchroniserYields&); // makes a submaster current
        void (*input)(Lumivor&);             // which leaves none current
    };
    const Case cases[] = {
        {"its key releases it", [](SynchroniserYields& t) { t.recall(); },
         [](Lumivor& l) { l.SubMCmd_Click(3); }},
        {"the single-preset key", [](SynchroniserYields& t) { t.recall(); },
         [](Lumivor& l) { l.SinglePreset_Click(); }},
        {"a submaster flash ends",
         [](SynchroniserYields& t) {
             t.w.SubFlash_Click();
             t.w.SubMCmd_MouseDown(7, PictureKey::LeftButton, 0, 0, 0);
             ASSERT_EQ(t.w.ActiveSubM, 7);
         },
         [](Lumivor& l) { l.SubMCmd_MouseUp(7, PictureKey::LeftButton, 0, 0, 0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.InitDesk();
        channelOn();
        k.select(*this);
        AtYield input(sim, [&] { k.input(w); });
        tick();
        EXPECT_TRUE(input.delivered());
        EXPECT_EQ(w.ActiveSubM, 0);
        EXPECT_EQ(w.MasterB->Value(), 255 - w.MasterBLevel) << "the tick went on to its end";
    }
}

TEST_F(SynchroniserYields, AGroupSwitchAtAYieldLeavesTheNewGroupsPresetsAlone) {
    // Channels 5 and 9 on in group 1; channel 41, under fader 9 in group 2, has a preset level.
    channelOn();
    w.OnOffBtn_Click();
    w.AllLight_Click(9);
    w.OnOffBtn_Click();
    w.PageChoise_Click(2);
    w.BancoA[9]->letValue(155);
    ASSERT_EQ(w.PresetA[41], 100);
    ASSERT_EQ(w.OutputLevels[41], 100);
    w.PageChoise_Click(1);

    AtYield group(sim, [&] { w.PageChoise_Click(2); });
    tick();
    EXPECT_TRUE(group.delivered());
    EXPECT_EQ(w.ChannelOffset, 32);
    EXPECT_EQ(w.PresetA[41], 100);
    EXPECT_EQ(w.OutputLevels[41], 100);
    EXPECT_EQ(w.BancoA[9]->Value(), 155);
}

// Faders moved in the last moments of a timed A/B fade are refused, and no tick
// of the locked desk comes after them: the first tick after the fade puts them back.
TEST_F(Synchroniser, MovesRefusedAtTheEndOfAFadeSpringBackAfterIt) {
    struct Case {
        const char* what;
        Scroller* (*fader)(Lumivor&);
        int (*level)(const Lumivor&);
    };
    const Case cases[] = {
        {"bank fader", [](Lumivor& l) { return l.BancoA[1]; },
         [](const Lumivor& l) { return int(l.PresetA[1]); }},
        {"grand master", [](Lumivor& l) { return l.Master; },
         [](const Lumivor& l) { return int(l.GrandMaster); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.InitDesk();
        twoPreset();
        Scroller* fader = k.fader(w);
        fader->letValue(155);
        ASSERT_EQ(k.level(w), 100);
        w.Tempor->letValue(1);
        bool moved = false;
        sim.pump().setInputHook([&] {
            if (moved || w.XfadeStep < 255) return;
            moved = true;
            fader->letValue(0);
        });
        w.Go_Click();
        sim.pump().setInputHook({});
        ASSERT_TRUE(moved);
        ASSERT_EQ(w.BusyLock, 0);
        ASSERT_EQ(fader->Value(), 0) << "refused while the fade ran";
        EXPECT_EQ(k.level(w), 100);
        tick();
        EXPECT_EQ(fader->Value(), 155);
        EXPECT_EQ(k.level(w), 100);
    }
}

// The A/B time taken to 0 at the start of a timed A/B fade (the fade-time keys stay
// live during it): the fade ends at its new pace, and the manual crossfader, which
// followed it while it ran, goes to the end the fade reached, so Go works again.
TEST_F(Synchroniser, TheCrossfaderShowsWhereAFadeWhoseTimeWentTo0Ended) {
    twoPreset();
    w.Tempor->letValue(1);
    AtYield shorter(sim, [&] { w.SSCommand2_Click(); });
    w.Go_Click();
    ASSERT_TRUE(shorter.delivered());
    ASSERT_EQ(w.XfadeTime, 0);
    ASSERT_EQ(w.BusyLock, 0);
    ASSERT_EQ(w.XfadePosition, 255);
    const int left = w.TransferNew->Value();
    ASSERT_TRUE(left > 0 && left < 255) << "the last locked tick left it at " << left;

    tick();
    EXPECT_EQ(w.TransferNew->Value(), 255);
    EXPECT_EQ(w.BankBLevel, 255);
    w.Go_Click();
    EXPECT_EQ(w.XfadePosition, 0) << "Go cuts back to A";
    EXPECT_EQ(w.TransferNew->Value(), 0);
}

TEST_F(Synchroniser, ChasesFreezeTheSubmasterFadersByTheirFadeTime) {
    struct Case {
        int fadeTime, xfadeTime;
        bool frozen;
    };
    for (const Case& k : {Case{2, 0, true}, Case{0, 5, false}}) {
        SCOPED_TRACE(k.fadeTime);
        w.InitDesk();
        w.SubM[3]->letValue(100); // accepted before the chase
        w.ChaseState = 1;
        w.FadeTime = k.fadeTime;
        w.XfadeTime = k.xfadeTime;
        w.SubM[3]->letValue(30);
        w.Label2[43]->setCaption(QStringLiteral("X"));
        tick();
        EXPECT_EQ(w.SubM[3]->Value(), k.frozen ? 100 : 30);
        EXPECT_EQ(w.SubPositions[3], k.frozen ? 100 : 30);
        EXPECT_EQ(w.SubLevels[3], k.frozen ? 155 : 225);
        if (!k.frozen) {
            EXPECT_EQ(tag(), "X") << "a free fader is not re-applied at every tick";
        }
        w.ChaseState = 0;
    }
}
