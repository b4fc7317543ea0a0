// The chase keys: refusals, defining a chase with the page and submaster
// keys, the two forms of the start, the stop and its return.

#include "chase_desk.h"

#include <QFile>

#include <functional>

// Each case sets one refusing state, then presses and releases chase key 4 by hand rather than
// through press(), so the face can be read while the key is held. A refusal shows the refused
// frame only while the key is down and records no chase state or chase number.
TEST_F(ChaseDesk, RefusedPressShowsTheRefusedFaceUntilRelease) {
    const std::vector<std::pair<const char*, std::function<void(Lumivor&)>>> cases{
        {"two-preset mode", [](Lumivor& w) { w.SinglePresetMode = 0; }},
        {"programming mode", [](Lumivor& w) { w.ProgramMode = 1; }},
        {"desk locked by a fade", [](Lumivor& w) { w.BusyLock = 1; }},
    };
    for (const auto& [name, state] : cases) {
        SCOPED_TRACE(name);
        // The mode is saved here and put back at the end of the loop, and the two other flags are
        // cleared, so the next case starts from a desk that accepts the key.
        const std::int16_t single = w.SinglePresetMode;
        state(w);
        w.ChaseBtn_MouseDown(4, Left, 0, 1, 1);
        EXPECT_EQ(face(4), FrameRefused);
        EXPECT_EQ(w.ChaseState, 0);
        EXPECT_EQ(w.ChaseNumb, 0);
        w.ChaseBtn_MouseUp(4, Left, 0, 1, 1);
        EXPECT_EQ(face(4), FrameOff);
        w.SinglePresetMode = single;
        w.ProgramMode = 0;
        w.BusyLock = 0;
    }
}

// OnOffBtn switches the assign mode on first, so the test can show that a right press on chase 3
// switches the key modes off. The press also enters the begin pick (ChaseState 3) and darkens the
// page and submaster lamps without touching the output.
TEST_F(ChaseDesk, DefinedByPicksAndStartedInTheShortForm) {
    store(1, 5, {{1, 50}});
    click(5);
    w.OnOffBtn_Click();
    ASSERT_EQ(w.AssignOnOff, 1);
    // A non-default interval is set before the start, so the check after the third press can show
    // that the short form keeps it.
    w.ChaseTimer->setInterval(490);

    press(3, Right);
    EXPECT_EQ(w.ChaseState, 3);
    EXPECT_EQ(w.ChaseNumb, 3);
    EXPECT_EQ(w.AssignOnOff, 0) << "a chase switches the key modes off";
    EXPECT_EQ(caption(w.Label8[3]), "begin");
    EXPECT_EQ(fore(w.Label8[3]), Orange);
    EXPECT_EQ(w.PageBtn[1]->Picture(), LampOff);
    EXPECT_EQ(w.SubMCmd[5]->Picture(), LampOff);
    EXPECT_EQ(out(1), 50) << "a definition leaves the stage alone";

    // During the begin pick, a page click and a submaster click are only recorded. ChaseStep[3]
    // becomes the begin submaster minus one (4 - 1 = 3), nothing fades and page 1 stays active.
    w.PageBtn_Click(2);
    EXPECT_EQ(tag(), "BEG");
    EXPECT_EQ(readout(), "2");
    click(4);
    EXPECT_EQ(readout(), "4");
    EXPECT_EQ(w.ChaseStep[3], 3);
    EXPECT_EQ(w.ChaseBeginPageSet[3], 1);
    EXPECT_EQ(w.ChaseBeginSubSet[3], 1);
    EXPECT_EQ(w.SubFadeRunning, 0);
    EXPECT_EQ(w.ActivePage, 1) << "a pick selects nothing";

    // The second right press moves to the end pick. The accepted end pick (page 3, submaster 2)
    // files the five values in the order begin page, begin submaster, end page, end submaster,
    // rate, giving {2, 4, 3, 2, 1}. End submaster 2 is below begin submaster 4, and that is
    // accepted here because the end page lies beyond the begin page.
    press(3, Right);
    EXPECT_EQ(w.ChaseState, 2);
    EXPECT_EQ(caption(w.Label8[3]), "end");
    w.PageBtn_Click(3);
    click(2);
    EXPECT_EQ(tag(), "END");
    EXPECT_EQ(w.ChaseState, 2);
    EXPECT_EQ(filed(3), (std::array<int, 5>{2, 4, 3, 2, 1})) << "an accepted end pick writes the table";

    // The third right press starts the chase. It locks the desk, moves the active and advance
    // pages to begin page 2, and stores page 1 and submaster 5 as the position to return to.
    press(3, Right);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ChaseSlotState[3], 1);
    EXPECT_EQ(w.BusyLock, 1);
    EXPECT_EQ(w.ActivePage, 2);
    EXPECT_EQ(w.AdvancePage, 2);
    EXPECT_TRUE(w.ChaseTimer->isEnabled());
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 490) << "the short form keeps the interval";
    EXPECT_EQ(caption(w.Label8[3]), "Ch. 3");
    EXPECT_EQ(face(3), FrameRun);
    EXPECT_EQ(w.PreChasePage, 1);
    EXPECT_EQ(w.PreChaseSub, 5);
}

// Chase 2 gets begin page 3 and submaster 5, then an end pick that breaks an ordering rule. Each
// case expects exactly one exclamation box, a cleared chase, page 1 lit again, and a table equal
// to the file.
TEST_F(ChaseDesk, EndBeforeBeginIsRejectedAndThePicksDropped) {
    struct Case {
        const char* name;
        std::function<void(ChaseDesk&)> endPicks;
        QString message;
        QString caption;
        int beginPageFiled; // an accepted end page wrote the begin picks
    };
    // In the first case the end page 2 is refused, so the file keeps its begin page 2. In the
    // second, end page 3 equals the begin page and is accepted, which files begin page 3. Then the
    // end submaster 5, equal to the begin, is refused.
    const std::vector<Case> cases{
        {"end page before begin page", [](ChaseDesk& d) { d.w.PageBtn_Click(2); },
         "END-PAGE MUST BE EQUAL OR GREATER THAN BEGIN-PAGE", "ch. 2", 2},
        {"end submaster on the begin", [](ChaseDesk& d) { d.w.PageBtn_Click(3), d.click(5); },
         "END-SUBMASTER MUST BE GREATER THAN BEGIN-SUBMASTER", "Ch. 2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box list is cleared so that the count of one belongs to this case alone.
        sim.messageBoxes().clear();
        // The rejection leaves ChaseState 0, so this right press always opens a fresh begin pick.
        press(2, Right);
        w.PageBtn_Click(3);
        click(5);
        press(2, Right);
        c.endPicks(*this);
        ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
        EXPECT_EQ(sim.messageBoxes().shown()[0].request.text, c.message);
        EXPECT_EQ(sim.messageBoxes().shown()[0].request.icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(caption(w.Label8[2]), c.caption);
        EXPECT_EQ(w.ChaseState, 0);
        EXPECT_EQ(w.ChaseNumb, 0);
        EXPECT_EQ(w.ChaseSlotState[2], 0);
        EXPECT_EQ(w.ActivePage, 1);
        EXPECT_EQ(w.PageBtn[1]->Picture(), LampOn);
        // The table values must match the file, so picks that were never filed are gone from the
        // table too.
        const auto file = filed(2);
        EXPECT_EQ(file[0], c.beginPageFiled);
        EXPECT_EQ(w.ChaseBeginPage[2], file[0]) << "the table is read back from the file";
        EXPECT_EQ(w.ChaseBeginSub[2], file[1]);
        EXPECT_EQ(w.ChaseEndSub[2], file[3]);
    }
}

// submaster 5 of page 1 is on stage before a left press starts chase 1 from its filed values. The
// start locks the desk, sets the rate fader to 25 and the timer to 490 ms, and waits for the first
// tick.
TEST_F(ChaseDesk, FullStartStepsAndStopReturnsToThePreChasePosition) {
    store(1, 5, {{1, 50}});
    store(2, 1, {{1, 10}});
    store(2, 2, {{1, 20}});
    click(5);
    ASSERT_EQ(out(1), 50);
    define(1, 2, 1, 2, 2, 25);

    press(1, Left);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ActivePage, 2);
    EXPECT_EQ(w.BusyLock, 1);
    EXPECT_EQ(w.Rate->Value(), 25);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 490);
    EXPECT_EQ(fore(w.Label2[26]), Red);
    EXPECT_EQ(fore(w.Label8[1]), Orange);
    EXPECT_EQ(face(1), FrameRun);

    // The first tick recalls begin submaster 1 of page 2, whose level 10 replaces the 50.
    tick();
    ASSERT_EQ(w.ActiveSubM, 1);
    EXPECT_EQ(out(1), 10);

    // A second left press stops the chase. The desk goes back to page 1, submaster 5 and level 50,
    // and the lock and the stored return submaster are cleared.
    press(1, Left);
    EXPECT_EQ(w.ChaseState, 0);
    EXPECT_EQ(w.ChaseNumb, 0);
    EXPECT_FALSE(w.ChaseTimer->isEnabled());
    EXPECT_EQ(face(1), FrameOff);
    EXPECT_EQ(fore(w.Label8[1]), Grey);
    EXPECT_EQ(fore(w.Label2[9]), Teal);
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(out(1), 50);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.PreChaseSub, 0);
    // The stop writes the stopped chase's number into the audio-chase file.
    QFile audio(w.AudioChaseFileName);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    EXPECT_EQ(audio.readAll().trimmed(), "1") << "the music chase plays the chase stopped last";
}

// The chase is stopped before any tick. Nothing is recalled, ActiveSubM ends at 0, and the row
// stored at submaster 24 of page 1 stays off the stage.
TEST_F(ChaseDesk, StopBeforeAnyStepRecallsNoSubmaster) {
    // Submaster 0 of page 2 would address row 24, submaster 24 of page 1.
    store(1, 24, {{1, 99}});
    define(1, 2, 3, 2, 5);
    press(1, Left);
    ASSERT_EQ(w.ActivePage, 2);
    press(1, Left);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.BusyLock, 0);
    EXPECT_EQ(w.SubFadeRunning, 0);
}

// Page 5 is picked as the begin of chase 2, and a left press then abandons the definition. The
// chase starts from the file's begin page 2 instead, and the begin-page flag is cleared.
TEST_F(ChaseDesk, LeftPressAbortsADefinitionAndStartsFromTheFile) {
    press(2, Right);
    w.PageBtn_Click(5);
    ASSERT_EQ(w.ChaseBeginPage[2], 5);
    press(2, Left);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ChaseBeginPage[2], 2);
    EXPECT_EQ(w.ActivePage, 2);
    EXPECT_EQ(w.ChaseBeginPageSet[2], 0);
}

// The skip flag is cleared first, so the test can show that a left press on another key during the
// definition sets it back to 1. Chase 3's definition and key 5's slot stay as they were.
TEST_F(ChaseDesk, OtherKeyDuringADefinitionOnlyRepaints) {
    press(3, Right);
    w.ChaseSkipFirst = 0;
    press(5, Left);
    EXPECT_EQ(w.ChaseState, 3);
    EXPECT_EQ(w.ChaseNumb, 3);
    EXPECT_EQ(w.ChaseSlotState[5], 0);
    EXPECT_EQ(w.ChaseSkipFirst, 1);
    EXPECT_EQ(face(5), FrameOff);
}

// Starting from begin submaster 3, the step starts at 2, and two timer calls bring it to 4. With
// the analyser open and the music chase started, a right press changes nothing, while a left press
// puts the step back to 2 on page 1.
TEST_F(ChaseDesk, WithTheAnalyserOpenRightIsIgnoredAndLeftRestarts) {
    define(1, 1, 3, 1, 9);
    press(1, Left);
    w.ChaseTimer_Timer();
    w.ChaseTimer_Timer();
    ASSERT_EQ(w.ChaseStep[1], 4);
    w.AudioOn = 1;
    w.MusicChaseStarted = 1;

    press(1, Right);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ChaseStep[1], 4);

    press(1, Left);
    EXPECT_EQ(w.ChaseState, 1) << "a restart, not a stop";
    EXPECT_EQ(w.ChaseStep[1], 2);
    EXPECT_EQ(w.AdvancePage, 1);
}

// A left press made while the step's fade flags are set is refused. The chase keeps running and
// its timer stays enabled.
TEST_F(ChaseDesk, PressDuringTheFadeOfAStepIsRefused) {
    define(1, 1, 2, 1, 3);
    press(1, Left);
    // As inside the timed recall of a step: the stop would start a second recall.
    w.SubFadeRunning = 1;
    w.BusyLock = 1;
    w.ChaseBtn_MouseDown(1, Left, 0, 1, 1);
    EXPECT_EQ(face(1), FrameRefused);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_TRUE(w.ChaseTimer->isEnabled());
}

// Selecting submaster 5 and clicking SottoMast turns link mode on, which shows as channel 2's key
// face.
TEST_F(ChaseDesk, ReleaseByAStepThatEndsLinkModeShowsTheFreedChannelsOff) {
    store(1, 5, {{1, 50}});
    store(1, 3, {{1, 30}});
    click(5);
    w.SottoMast_Click();
    ASSERT_EQ(w.AllLight[2]->Picture(), ChannelKeySub);
    // Its submaster pulled down, the chase start cannot switch link mode off.
    w.SubM[5]->letValue(100);
    define(1, 1, 3, 1, 3, 25);
    press(1, Left);
    ASSERT_EQ(w.AssignSub, 1);

    // The first step recalls submaster 3 at full: link mode stays on, its channels are freed.
    tick();
    ASSERT_EQ(w.SubOn[3], 1);
    ASSERT_EQ(w.AssignSub, 1);
    ASSERT_EQ(w.ChannelState[2], ChannelFree);

    // The next step releases it, which ends link mode.
    tick();
    ASSERT_EQ(w.SubOn[3], 0);
    ASSERT_EQ(w.AssignSub, 0);
    // Every channel from 1 to 32 ends free, with its key off and its legend grey, including
    // channel 2, which link mode held before.
    for (int k = 1; k <= 32; ++k) {
        ASSERT_EQ(w.ChannelState[k], ChannelFree) << "channel " << k;
        EXPECT_EQ(w.AllLight[k]->Picture(), ChannelKeyOff) << "key " << k;
        EXPECT_EQ(fore(w.EtichA[k]), Grey) << "key " << k;
    }
}
