// Page keys, page selection for chases, the next key and memo time.

#include "pagedesk.h"

using namespace pagetest;

namespace {

// The fixture stores a pattern on every submaster of pages 1 to 24, so that onStage can check the
// output against any one row.
struct Pages : PageDesk {
    // Every submaster of pages 1..24 stored with its pattern.
    Pages() {
        for (int p = 1; p <= PageCount; ++p)
            for (int s = 1; s <= SubmasterCount; ++s)
                storePattern(p, s);
    }
    // onStage returns true only when every channel's output equals that row's pattern. For
    // example, page 1, submaster 5, channel 1 is (7 + 15 + 1) % 200 + 20 = 43.
    bool onStage(int page, int sub) const {
        for (int c = 1; c <= ChannelCount; ++c)
            if (w.OutputLevels[c] != pattern(page, sub, c)) return false;
        return true;
    }
};

// A page click moves the active page, the return page, the label and the lit lamp to 7. It clears
// SubOn[5] but keeps ActiveSubM 5 and leaves its levels on stage.
TEST_F(Pages, PageClickKeepsTheLookAndDropsTheSubmaster) {
    w.SubMCmd_Click(5);
    ASSERT_TRUE(onStage(1, 5));

    w.PageBtn_Click(7);
    EXPECT_EQ(w.ActivePage, 7);
    EXPECT_EQ(w.ReturnPage, 7);
    EXPECT_EQ(w.Label6->Caption(), QString("7"));
    EXPECT_EQ(pageLit(), 7);
    // The stage stays, the old key goes dark, nothing of the new page is lit.
    EXPECT_TRUE(onStage(1, 5));
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(w.SubOn[5], 0);
    for (int s = 1; s <= SubmasterCount; ++s)
        EXPECT_EQ(w.SubMCmd[s]->Picture(), LampOff) << s;

    // The next key goes on from the kept number, on the new page.
    nextDown();
    nextUp();
    EXPECT_EQ(w.ActiveSubM, 6);
    EXPECT_EQ(w.SubOn[6], 1);
    EXPECT_TRUE(onStage(7, 6));
}

// With page 3 selected, a click on page 9 under each busy flag must leave the page, the return
// page, the label and the lamps all on 3.
TEST_F(Pages, PageClickRefusedWhileTheDeskIsBusy) {
    w.PageBtn_Click(3);
    struct Case {
        const char* name;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"timed recall", [](Lumivor& l) { l.BusyLock = 1; }},
        {"A/B crossfade", [](Lumivor& l) { l.XfadeRunning = 1; }},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }},
        {"two-preset mode", [](Lumivor& l) { l.SinglePresetMode = 0; }},
    };
    for (const Case& c : cases) {
        // Copying the desk into a ConsoleState keeps its state part. Assigning it back after the
        // case clears the flag the case set.
        const ConsoleState before = w;
        c.set(w);
        w.PageBtn_Click(9);
        EXPECT_EQ(w.ActivePage, 3) << c.name;
        EXPECT_EQ(w.ReturnPage, 3) << c.name;
        EXPECT_EQ(w.Label6->Caption(), QString("3")) << c.name;
        EXPECT_EQ(pageLit(), 3) << c.name;
        static_cast<ConsoleState&>(w) = before;
    }
}

// With chase 2 waiting for its begin, a click on page 11 only records 11 as the begin page. Page 3
// stays active.
TEST_F(Pages, PageClickDuringAChaseDefinitionIsAPickNotASelection) {
    w.PageBtn_Click(3);
    w.ChaseNumb = 2;
    w.ChaseSlotState[2] = 3;
    w.ChaseState = 3; // waiting for the begin
    w.PageBtn_Click(11);
    EXPECT_EQ(w.ActivePage, 3);
    EXPECT_EQ(w.ReturnPage, 3);
    EXPECT_EQ(w.Label6->Caption(), QString("3"));
    EXPECT_EQ(w.ChaseBeginPage[2], 11);
}

// SelectPage still moves the page, its lamp and its label while the desk is locked. It leaves the
// return page at 1 and submaster 4 on and lit.
TEST_F(Pages, SelectPageMovesOnlyThePageAndIgnoresTheLocks) {
    w.SubMCmd_Click(4);
    w.BusyLock = 1;
    w.SelectPage(12);
    EXPECT_EQ(w.ActivePage, 12);
    EXPECT_EQ(pageLit(), 12);
    EXPECT_EQ(w.Label6->Caption(), QString("12"));
    EXPECT_EQ(w.ReturnPage, 1);
    EXPECT_EQ(w.SubOn[4], 1);
    EXPECT_EQ(w.SubMCmd[4]->Picture(), LampOn);
}

// Pages 0, 25 and -1 lie outside 1 to 24. Neither entry point moves the page or any lamp.
TEST_F(Pages, OutOfRangePagesReachNoKey) {
    for (std::int16_t p : {0, 25, -1}) {
        w.PageBtn_Click(p);
        w.SelectPage(p);
        EXPECT_EQ(w.ActivePage, 1) << p;
        EXPECT_EQ(pageLit(), 1) << p;
    }
}

// Submaster 0 goes to 1 on the same page, and 5 goes to 6. Submaster 24 goes to 1 on the next
// page, and page 24, submaster 24 wraps to page 1, submaster 1. The return page follows each move.
TEST_F(Pages, NextKeyStepsThroughSubmastersAndPages) {
    struct Case {
        int page, sub;         // where the desk stands
        int nextPage, nextSub; // what the next key recalls
    };
    const Case cases[] = {{1, 0, 1, 1}, {3, 5, 3, 6}, {7, 24, 8, 1}, {24, 24, 1, 1}};
    for (const Case& c : cases) {
        w.PageBtn_Click(static_cast<std::int16_t>(c.page));
        // ActiveSubM is written directly, because a page click keeps whatever number was there
        // before.
        w.ActiveSubM = static_cast<std::int16_t>(c.sub);
        nextDown();
        EXPECT_EQ(w.ActivePage, c.nextPage) << c.page << "/" << c.sub;
        EXPECT_EQ(w.ReturnPage, c.nextPage) << c.page << "/" << c.sub;
        EXPECT_EQ(pageLit(), c.nextPage) << c.page << "/" << c.sub;
        EXPECT_EQ(w.ActiveSubM, c.nextSub) << c.page << "/" << c.sub;
        EXPECT_EQ(w.SubOn[c.nextSub], 1) << c.page << "/" << c.sub;
        EXPECT_TRUE(onStage(c.nextPage, c.nextSub)) << c.page << "/" << c.sub;
        nextUp();
    }
}

// A press sets NextPressed and the pressed frame. A release clears both and greys the legend.
TEST_F(Pages, NextKeyFaceAndLegendFollowPressAndRelease) {
    nextDown();
    EXPECT_EQ(w.NextPressed, 1);
    EXPECT_EQ(w.NextBtn->Picture(), FramePressed);
    nextUp();
    EXPECT_EQ(w.NextPressed, 0);
    EXPECT_EQ(w.NextBtn->Picture(), FrameOff);
    EXPECT_EQ(fore(w.Label2[47]), Grey);

    // The legend tells a timed step (red) from a cut (orange). An A/B crossfade
    // flag makes the submaster key refuse, so the colour is the press's own.
    for (int seconds : {0, 5}) {
        fadeTime(seconds);
        w.XfadeRunning = 1;
        nextDown();
        EXPECT_EQ(fore(w.Label2[47]), seconds == 0 ? Orange : Red) << seconds;
        EXPECT_EQ(w.NextBtn->Picture(), FramePressed) << seconds;
        nextUp();
        EXPECT_EQ(fore(w.Label2[47]), Grey) << seconds;
        w.XfadeRunning = 0;
    }
}

// With submaster 3 on, each refusing flag gives the refused frame on press. NextPressed and the
// active submaster stay as they were, and the release restores the off frame and leaves the legend
// colour unchanged.
TEST_F(Pages, NextKeyRefusals) {
    w.SubMCmd_Click(3);
    const QColor legend = fore(w.Label2[47]);
    struct Case {
        const char* name;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase running", [](Lumivor& l) { l.ChaseState = 1; }},
        {"chase definition", [](Lumivor& l) { l.ChaseState = 2; }},
        {"programming", [](Lumivor& l) { l.ProgramMode = 1; }},
        {"submaster flash", [](Lumivor& l) { l.SubFlashMode = 1; }},
    };
    for (const Case& c : cases) {
        c.set(w);
        nextDown();
        EXPECT_EQ(w.NextBtn->Picture(), FrameRefused) << c.name;
        EXPECT_EQ(w.NextPressed, 0) << c.name;
        EXPECT_EQ(w.ActiveSubM, 3) << c.name;
        nextUp();
        EXPECT_EQ(w.NextBtn->Picture(), FrameOff) << c.name;
        EXPECT_EQ(fore(w.Label2[47]), legend) << c.name;
        w.BusyLock = 0;
        w.ChaseState = 0;
        w.ProgramMode = 0;
        w.SubFlashMode = 0;
    }
}

// In two-preset mode the press leaves both the face and NextPressed untouched. NextPressed is then
// set by hand, so the test can show that the release does not clear it either.
TEST_F(Pages, NextKeyInTwoPresetModeLeavesEvenItsFace) {
    w.SinglePresetMode = 0;
    w.NextBtn->setPicture(FrameOff);
    w.NextPressed = 0;
    nextDown();
    EXPECT_EQ(w.NextBtn->Picture(), FrameOff);
    EXPECT_EQ(w.NextPressed, 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    w.NextPressed = 1;
    nextUp();
    EXPECT_EQ(w.NextPressed, 1);
}

// Turning memo time on keeps fade time 7. Turning it off sets the fader and FadeTime to 0.
TEST_F(Pages, MemoTimeOnKeepsTheFadeTimeOffClearsIt) {
    fadeTime(7);
    w.MemoTime_Click();
    EXPECT_EQ(w.SubTimer, 1);
    EXPECT_EQ(w.MemoTime->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label116), Orange);
    EXPECT_EQ(w.FadeTime, 7);

    w.MemoTime_Click();
    EXPECT_EQ(w.SubTimer, 0);
    EXPECT_EQ(w.MemoTime->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label116), Grey);
    EXPECT_EQ(w.Tempor->Value(), 0);
    EXPECT_EQ(w.FadeTime, 0);
}

// With memo time on, the next key takes the 3 seconds stored with submaster 1 as the fade time.
// The simulated clock moves at least 3000 ms during the press and release, so the step has
// finished when they return.
TEST_F(Pages, MemoTimeMakesTheNextStepTakeItsStoredTime) {
    storePattern(1, 1, 3);
    w.MemoTime_Click();
    const double start = sim.clock().now();
    nextDown();
    nextUp();
    EXPECT_TRUE(onStage(1, 1));
    EXPECT_EQ(w.Tempor->Value(), 3);
    EXPECT_EQ(w.FadeTime, 3);
    EXPECT_GE(sim.clock().now() - start, 3000.0);
}

// Each case sets one state that refuses memo time, clicks it, and then restores the saved state.
// SubTimer must stay 0 and the lamp off.
TEST_F(Pages, MemoTimeRefusals) {
    struct Case {
        const char* name;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase", [](Lumivor& l) { l.ChaseState = 1; }},
        {"programming", [](Lumivor& l) { l.ProgramMode = 1; }},
        {"submaster flash", [](Lumivor& l) { l.SubFlashMode = 1; }},
        {"two-preset mode", [](Lumivor& l) { l.SinglePresetMode = 0; }},
    };
    for (const Case& c : cases) {
        const ConsoleState before = w;
        c.set(w);
        w.MemoTime_Click();
        EXPECT_EQ(w.SubTimer, 0) << c.name;
        EXPECT_EQ(w.MemoTime->Picture(), LampOff) << c.name;
        static_cast<ConsoleState&>(w) = before;
    }
}

} // namespace
