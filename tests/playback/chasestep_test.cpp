// The chase timer's step rule and tick, and the chase rate controls.

#include "chase_desk.h"

#include <ostream>
#include <utility>
#include <vector>

namespace {

using Step = std::pair<int, int>; // (page, submaster)

std::vector<Step> walk(Lumivor& w, int steps) {
    std::vector<Step> seen;
    for (int k = 0; k < steps; ++k) {
        w.AdvanceChase();
        seen.emplace_back(w.AdvancePage, w.ChaseStep[w.ChaseNumb]);
        EXPECT_EQ(w.ActivePage, w.AdvancePage) << "the page follows the stepping";
    }
    return seen;
}

} // namespace

TEST_F(ChaseDesk, StepRuleCrossesPagesAndWrapsToTheBegin) {
    w.ChaseNumb = 2;
    define(2, 3, 20, 4, 2);
    w.SelectPage(3);
    w.AdvancePage = 3;
    const std::vector<Step> expected{{3, 20}, {3, 21}, {3, 22}, {3, 23}, {3, 24},
                                     {4, 1},  {4, 2},  {3, 20}, {3, 21}};
    EXPECT_EQ(walk(w, 9), expected);

    define(2, 5, 7, 5, 9);
    w.SelectPage(5);
    w.AdvancePage = 5;
    EXPECT_EQ(walk(w, 4), (std::vector<Step>{{5, 7}, {5, 8}, {5, 9}, {5, 7}}));
}

TEST_F(ChaseDesk, StepRuleStandsStillBeyondTheEndPage) {
    w.ChaseNumb = 1;
    define(1, 1, 3, 2, 5);
    w.AdvancePage = 3;
    w.ChaseStep[1] = 4;
    w.AdvanceChase();
    EXPECT_EQ(w.AdvancePage, 3);
    EXPECT_EQ(w.ChaseStep[1], 4);
}

TEST_F(ChaseDesk, TicksRecallEachStepInTurnAndBlinkTheKey) {
    store(1, 2, {{1, 100}});
    store(1, 3, {{2, 200}});
    define(1, 1, 2, 1, 3);
    press(1, Left);
    ASSERT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 200);
    EXPECT_EQ(out(1), 0) << "a start recalls nothing itself";

    tick();
    EXPECT_EQ(w.ActiveSubM, 2);
    EXPECT_EQ(out(1), 100);
    EXPECT_EQ(w.BusyLock, 0) << "the recall of a step frees the desk until the next";

    w.ChaseTimer_Timer();
    EXPECT_EQ(w.ActiveSubM, 3);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 200);

    w.ChaseTimer_Timer(); // wraps back to submaster 2
    EXPECT_EQ(w.ActiveSubM, 2);
    EXPECT_EQ(out(1), 100);
}

TEST_F(ChaseDesk, FirstStepSkipsTheSubmasterAlreadySelected) {
    store(1, 5, {{1, 50}});
    store(1, 6, {{1, 60}});
    define(1, 1, 5, 1, 8);
    click(5);
    ASSERT_EQ(w.ActiveSubM, 5);
    press(1, Left);
    w.ChaseBlink = 0;
    w.ChaseTimer_Timer();
    EXPECT_EQ(w.ActiveSubM, 6);
    EXPECT_EQ(w.ChaseSkipFirst, 0);
    EXPECT_EQ(out(1), 60);
    EXPECT_EQ(face(1), FrameOn) << "the skipped step toggled the face back";
}

// The skip waits for a step onto the selected submaster number on the shown
// page: from (4, 20) the wrap shows page 3 before it lands on (3, 20), so it
// is skipped although 20 was selected on page 4; the next wrap, the skip used,
// lands on the 20 that is on and switches it off.
TEST_F(ChaseDesk, SkipStaysArmedUntilTheWrapLandsOnTheSelectedNumber) {
    store(3, 20, {{1, 100}});
    store(3, 21, {{2, 100}});
    store(4, 20, {{3, 100}});
    define(1, 3, 20, 4, 20);
    press(1, Left);
    ASSERT_EQ(w.ChaseSkipFirst, 1);

    for (int k = 0; k < 25; ++k) // (3, 20) .. (3, 24), (4, 1) .. (4, 20)
        tick();
    ASSERT_EQ(w.ActivePage, 4);
    ASSERT_EQ(w.ActiveSubM, 20);
    EXPECT_EQ(w.ChaseSkipFirst, 1) << "no step landed on the selected number yet";
    EXPECT_EQ(out(3), 100);

    tick();
    EXPECT_EQ(w.ActivePage, 3);
    EXPECT_EQ(w.ChaseStep[1], 21);
    EXPECT_EQ(w.ActiveSubM, 21);
    EXPECT_EQ(w.ChaseSkipFirst, 0);
    EXPECT_EQ(out(1), 0);
    EXPECT_EQ(out(2), 100);
    EXPECT_EQ(out(3), 0);

    for (int k = 0; k < 23; ++k) // (3, 22) .. (3, 24), (4, 1) .. (4, 20)
        tick();
    ASSERT_EQ(w.ActiveSubM, 20);
    ASSERT_EQ(out(3), 100);
    tick();
    EXPECT_EQ(w.ActivePage, 3);
    EXPECT_EQ(w.ChaseStep[1], 20);
    EXPECT_EQ(out(1), 0) << "the begin is not recalled";
    EXPECT_EQ(out(3), 0) << "the submaster that was on is released";
}

// Submaster 20 selected on page 3, then chase 1 from (3, 20) to (4, 2) started
// there; the first step lands on (3, 20) with the desk showing the given page.
struct SkipPage {
    int shownPage;
    int step;      // where the first tick leaves the chase
    int skipArmed; // ChaseSkipFirst afterwards
};

void PrintTo(const SkipPage& c, std::ostream* os) {
    *os << "page " << c.shownPage << " shown";
}

class ChaseSkipPage : public ChaseDesk, public ::testing::WithParamInterface<SkipPage> {};

TEST_P(ChaseSkipPage, FirstStepSkipsTheSelectedNumberOnlyOnTheSteppingPage) {
    const SkipPage c = GetParam();
    store(3, 20, {{1, 100}});
    store(3, 21, {{2, 100}});
    define(1, 3, 20, 4, 2);
    w.PageBtn_Click(3);
    click(20);
    ASSERT_EQ(w.ActiveSubM, 20);
    press(1, Left);
    ASSERT_EQ(w.AdvancePage, 3);
    // No key changes the shown page while a chase runs; the page is put there directly.
    w.SelectPage(static_cast<std::int16_t>(c.shownPage));

    tick();
    EXPECT_EQ(w.AdvancePage, 3);
    EXPECT_EQ(w.ChaseStep[1], c.step);
    EXPECT_EQ(w.ChaseSkipFirst, c.skipArmed);
}

INSTANTIATE_TEST_SUITE_P(ShownPage, ChaseSkipPage, ::testing::Values(SkipPage{3, 21, 0}, SkipPage{4, 20, 1}),
                         [](const auto& info) {
                             return info.param.shownPage == 3 ? "SteppingPage" : "AnotherPage";
                         });

TEST_F(ChaseDesk, TickIgnoredWhileAnalyserOpenOrNoChaseRuns) {
    define(1, 1, 2, 1, 3);
    press(1, Left);
    w.AudioOn = 1;
    tick();
    EXPECT_EQ(w.ChaseStep[1], 1);
    w.AudioOn = 0;
    w.ChaseState = 0;
    w.ChaseTimer_Timer();
    EXPECT_EQ(w.ChaseStep[1], 1);
}

TEST_F(ChaseDesk, AStepOfZeroIsNeverRecalled) {
    // Begin submaster 1 read from the file gives step 0; beyond the end page it never moves.
    define(1, 1, 1, 1, 24);
    press(1, Left);
    w.AdvancePage = 2;
    tick();
    EXPECT_EQ(w.ChaseStep[1], 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.SubFadeRunning, 0);
}

TEST_F(ChaseDesk, RateKeysSetTheRateIntervalLegendAndFile) {
    define(3, 1, 1, 1, 24, 10);
    press(3, Left);
    EXPECT_EQ(w.Rate->Value(), 10);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 200);

    w.SSCommand4_Click();
    EXPECT_EQ(w.CurrentChaseRate, 11);
    EXPECT_EQ(w.ChaseRate[3], 11);
    EXPECT_EQ(w.Rate->Value(), 11);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 216);
    EXPECT_EQ(fore(w.Label2[9]), QColor(255, 128, 0));
    EXPECT_EQ(readout(), "11");
    EXPECT_EQ(filed(3)[4], 11);

    w.Rate->letValue(1);
    w.SSCommand3_Click();
    EXPECT_EQ(w.CurrentChaseRate, 1) << "1 stays 1";
    EXPECT_EQ(fore(w.Label2[9]), Grey);
    EXPECT_EQ(filed(3)[4], 1);

    w.Rate->letValue(255);
    w.SSCommand4_Click();
    EXPECT_EQ(w.CurrentChaseRate, 255);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 5000);
}

TEST_F(ChaseDesk, RateControlsIdleWithoutAChaseOrDuringTheMusicChase) {
    define(1, 1, 1, 1, 24, 7);
    w.SSCommand4_Click();
    w.Rate->letValue(40);
    EXPECT_EQ(w.CurrentChaseRate, 1);
    EXPECT_EQ(filed(1)[4], 7);

    press(1, Left);
    w.AudioGo = 1;
    w.SSCommand4_Click();
    w.SSCommand3_Click();
    w.Rate->letValue(40);
    EXPECT_EQ(w.CurrentChaseRate, 7);
    EXPECT_EQ(w.ChaseRate[1], 7);
}

TEST_F(ChaseDesk, RateFaderDuringADefinitionSetsThatChasesRate) {
    press(4, Right);
    ASSERT_EQ(w.ChaseState, 3);
    w.Rate->letValue(51);
    EXPECT_EQ(w.ChaseRate[4], 51);
    EXPECT_EQ(w.ChaseTimer->intervalMs(), 1000);
    EXPECT_EQ(filed(4)[4], 51);
}
