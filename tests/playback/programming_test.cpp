// Submaster programming: the programming key, store, delete, clear and erase.

#include "pagedesk.h"

#include "platform/messagebox.h"
#include "tests/support/atyield.h"

#include <QTest>

#include <array>
#include <functional>

using namespace pagetest;

namespace {

// Fixture that fills every submaster of every page with pattern(p, s, c) and a fade time of (p +
// s) % 10 seconds. Each row can then be checked against the pattern and each load against its
// time: page 2 submaster 4 holds 6 seconds, and page 1 submaster 2 holds 3. The helpers press the
// console's keys as the operator does, a left-button down then up; as the tests below show, store,
// delete and clear act on the down.
struct Programming : PageDesk {
    Programming() {
        for (int p = 1; p <= PageCount; ++p)
            for (int s = 1; s <= SubmasterCount; ++s)
                storePattern(p, s, (p + s) % 10);
    }

    // Recalls submaster sub of page and enters programming mode on it.
    void enter(int page, int sub) {
        // The page goes first so that the submaster key recalls that page's row, and the
        // programming key then loads that recall as the edit. ASSERT_EQ in a void helper only
        // returns from the helper, so a failed entry still lets the calling test run on.
        w.PageBtn_Click(static_cast<std::int16_t>(page));
        w.SubMCmd_Click(static_cast<std::int16_t>(sub));
        w.MemoModeBtn_Click();
        ASSERT_EQ(w.ProgramMode, 1);
    }

    void store() {
        // The store happens on the press; the release only puts the key's lamp and legend back, as
        // the store test checks.
        w.Memo_MouseDown(PictureKey::LeftButton, 0, 0, 0);
        w.Memo_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    }
    void remove() {
        w.MemReset_MouseDown(PictureKey::LeftButton, 0, 0, 0);
        w.MemReset_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    }
    void clear() {
        w.SSCommand9_MouseDown(PictureKey::LeftButton, 0, 0, 0);
        w.SSCommand9_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    }
    void erase(platform::MsgResult answer) {
        // The answer is queued before the press because the confirmation box is asked inside the
        // key's handler.
        sim.messageBoxes().enqueueAnswer(answer);
        w.MDelete_MouseDown(PictureKey::LeftButton, 0, 0, 0);
        w.MDelete_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    }

    // The edit of submaster (page, sub) as loaded: faders, buffer and output.
    void expectEditOf(int page, int sub, const char* where) {
        // EditBuffer holds the inverse of each level, since the faders read 0 at full: a stored
        // 200 gives 55. The output equals the stored level itself, which holds only while the
        // grand master is at full.
        for (int c = 1; c <= ChannelCount; ++c) {
            EXPECT_EQ(w.EditBuffer[c], 255 - pattern(page, sub, c)) << where << " channel " << c;
            EXPECT_EQ(w.OutputLevels[c], pattern(page, sub, c)) << where << " channel " << c;
        }
        // Bank A shows channels 1 to 16 and bank B channels 17 to 32 of the edit buffer, so fader
        // B3 mirrors channel 19.
        for (int i = 1; i <= 16; ++i) {
            EXPECT_EQ(w.BancoA[i]->Value(), w.EditBuffer[i]) << where << " fader A" << i;
            EXPECT_EQ(w.BancoB[i]->Value(), w.EditBuffer[16 + i]) << where << " fader B" << i;
        }
    }
    // Compares the channel columns only and leaves the fade-time column out, so rows that moved
    // still match whatever time they carry.
    bool rowIsPattern(int r, int page, int sub) const {
        for (int c = 1; c <= ChannelCount; ++c)
            if (w.ShowMemory[r][c] != pattern(page, sub, c)) return false;
        return true;
    }
    // Unlike rowIsPattern, checks every column up to ShowMemoryColumns, the fade time and the last
    // column included.
    bool rowIsEmpty(int r) const {
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            if (w.ShowMemory[r][col] != 0) return false;
        return true;
    }
};

TEST_F(Programming, EnteringLoadsTheSubmasterAloneOntoFadersAndOutput) {
    w.PresetA[10] = 90; // a manual preset level that programming must drop
    w.MixPresets(10);
    enter(2, 4);
    expectEditOf(2, 4, "entry");
    // Entry zeroes the whole manual preset A, not only the channel given a level above.
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.PresetA[c], 0) << c;
    EXPECT_EQ(w.Tempor->Value(), 6); // the stored time
    EXPECT_EQ(w.FadeTime, 6);

    // The programming key lamps, the next-key frame goes dark and the programming legend turns
    // orange.
    EXPECT_EQ(w.MemoModeBtn->Picture(), LampOn);
    EXPECT_EQ(w.NextBtn->Picture(), FrameOff);
    EXPECT_EQ(fore(w.Label2[26]), Orange);
    // Legends of the store, delete, clear and erase keys and of Label2[24] go grey, while the
    // legends checked next turn teal.
    for (Legend* l : {w.Label2[25], w.Label2[23], w.Label10, w.Label2[28], w.Label2[24]})
        EXPECT_EQ(fore(l), Grey) << l->objectName().toStdString();
    for (Legend* l : {w.Label2[47], w.Label116, w.Label2[22], w.Label2[42], w.Label2[32], w.Label2[51],
                      w.Label2[57], w.Label2[29], w.Label2[30], w.Label2[59], w.Label8[1], w.Label8[9]})
        EXPECT_EQ(fore(l), Teal) << l->objectName().toStdString();
}

TEST_F(Programming, EnteringScalesTheOutputByTheGrandMaster) {
    // The master fader is inverted: a value of 128 gives a grand master of 255 - 128 = 127.
    w.Master->letValue(128);
    ASSERT_EQ(w.GrandMaster, 127);
    enter(1, 1);
    // Stored 31, 47 and 94, scaled by 127 / 255 to the nearest level (46.8 is 47).
    const std::pair<int, int> levels[] = {{1, 15}, {17, 23}, {64, 47}};
    for (const auto& [c, level] : levels) {
        // The edit buffer keeps the stored level unscaled; only the output is scaled by the grand
        // master.
        EXPECT_EQ(w.EditBuffer[c], 255 - pattern(1, 1, c));
        EXPECT_EQ(w.OutputLevels[c], level) << c;
    }
}

TEST_F(Programming, EnteringEditsTheSubmasterOfTheNewPageAfterAPageClick) {
    // Submaster 5 is recalled on page 1 before the page changes, so the edit must come from page 9
    // even though the key went dark.
    w.SubMCmd_Click(5);
    w.PageBtn_Click(9);
    EXPECT_EQ(w.SubMCmd[5]->Picture(), LampOff);
    w.MemoModeBtn_Click();
    ASSERT_EQ(w.ProgramMode, 1);
    expectEditOf(9, 5, "page 9");
}

TEST_F(Programming, EnteringFreesEveryChannelThatIsNotFreeInEitherGroup) {
    joy.sticks().plug(0); // pan and tilt channels need exactly one joystick
    // Selects a channel group, switches a key mode on, presses a channel key and switches the mode
    // off again. Group 2's key 8 is channel 40 and its key 18 is channel 50, and the assertions
    // below rely on that.
    const auto keyInGroup = [this](int group, void (Lumivor::*mode)(), int key) {
        w.PageChoise_Click(static_cast<std::int16_t>(group));
        (w.*mode)();
        w.AllLight_Click(static_cast<std::int16_t>(key));
        (w.*mode)();
    };
    keyInGroup(1, &Lumivor::OnOffBtn_Click, 5); // channel 5 on
    keyInGroup(2, &Lumivor::OnOffBtn_Click, 8); // channel 40 on, in the group not shown
    keyInGroup(1, &Lumivor::Pan_Click, 7);      // channel 7 on the pan axis
    keyInGroup(2, &Lumivor::Tilt_Click, 18);    // channel 50 on the tilt axis, not shown
    // Back to group 1, so the group 2 channels are the ones not shown when programming starts.
    w.PageChoise_Click(1);
    ASSERT_EQ(w.ChannelState[5], ChannelOn);
    ASSERT_EQ(w.ChannelState[40], ChannelOn);
    ASSERT_EQ(w.ChannelState[7], ChannelPan);
    ASSERT_EQ(w.ChannelState[50], ChannelTilt);
    // Recalls submaster 3 and puts link mode on, a state that entry has to undo.
    w.SubMCmd_Click(3);
    w.SottoMast_Click(); // link mode: the other free channels follow the submaster
    ASSERT_EQ(w.AssignSub, 1);

    w.MemoModeBtn_Click();
    ASSERT_EQ(w.ProgramMode, 1);
    // Entry ends link mode, frees the channels of both groups, drops the joystick's pan and tilt
    // channels and leaves timers 9 and 10 stopped.
    EXPECT_EQ(w.AssignSub, 0);
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.ChannelState[c], ChannelFree) << c;
    EXPECT_EQ(w.JoyPanChannel, 0);
    EXPECT_EQ(w.JoyTiltChannel, 0);
    EXPECT_FALSE(w.HiResTimer9->isEnabled());
    EXPECT_FALSE(w.HiResTimer10->isEnabled());
    // ChannelOffset 0 with every key dark: group 1 is shown and no shown channel is still keyed.
    EXPECT_EQ(w.ChannelOffset, 0);
    for (int k = 1; k <= 32; ++k)
        EXPECT_EQ(w.AllLight[k]->Picture(), ChannelKeyOff) << k;
    // Freeing the channels must not disturb the load: the edit is still submaster 3's.
    expectEditOf(1, 3, "after freeing");
}

TEST_F(Programming, ALoadThatEndsLinkModeFreesItsChannels) {
    w.SubMCmd_Click(3);
    w.SottoMast_Click();
    ASSERT_EQ(w.AssignSub, 1);
    // Its submaster pulled down, the link key cannot switch link mode off:
    // programming starts with it on.
    w.SubM[3]->letValue(100);
    // Programming starts while link mode is still on, so the load below is what has to end it.
    w.MemoModeBtn_Click();
    ASSERT_EQ(w.ProgramMode, 1);
    ASSERT_EQ(w.AssignSub, 1);

    w.SubMCmd_Click(5); // loads submaster 5 for editing; link mode cannot go on for it
    EXPECT_EQ(w.AssignSub, 0);
    EXPECT_EQ(w.LinkActive, 0);
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.ChannelState[c], ChannelFree) << c;
    for (int k = 1; k <= 32; ++k)
        EXPECT_EQ(w.AllLight[k]->Picture(), ChannelKeyOff) << k;
    expectEditOf(1, 5, "after the load");

    // Leaving programming recalls the edited submaster 5; link mode stays off and no channel key
    // lights again.
    w.MemoModeBtn_Click();
    ASSERT_EQ(w.ProgramMode, 0);
    for (int k = 1; k <= 32; ++k)
        EXPECT_EQ(w.AllLight[k]->Picture(), ChannelKeyOff) << k;
}

TEST_F(Programming, ProgrammingKeyRefusals) {
    // Each case sets one condition under which the programming key must refuse.
    struct Case {
        const char* name;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"no submaster", [](Lumivor& l) { l.ActiveSubM = 0; }},
        {"busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"chase", [](Lumivor& l) { l.ChaseState = 1; }},
        {"two-preset mode", [](Lumivor& l) { l.SinglePresetMode = 0; }},
    };
    w.SubMCmd_Click(2);
    for (const Case& c : cases) {
        // Only the ConsoleState part of the console is copied and put back. Each case therefore
        // starts from submaster 2 recalled with no refusing flag left set.
        const ConsoleState before = w;
        c.set(w);
        w.MemoModeBtn_Click();
        EXPECT_EQ(w.ProgramMode, 0) << c.name;
        EXPECT_EQ(w.MemoModeBtn->Picture(), LampOff) << c.name;
        static_cast<ConsoleState&>(w) = before;
    }
}

TEST_F(Programming, LeavingRecallsTheEditedSubmasterAndGivesTheFadeTimeBack) {
    // Submaster 4 on page 1 carries (1 + 4) % 10 = 5 seconds, which entry loads over the 9 set
    // just before.
    w.SubMCmd_Click(4);
    fadeTime(9);
    w.MemoModeBtn_Click();
    ASSERT_EQ(w.FadeTime, 5);
    w.BancoA[2]->letValue(55); // channel 2 edited to 200, not stored

    // Leaving without storing recalls submaster 4's stored look, so channel 2's edit to 200 is
    // lost. The fade time and its fader get the 9 seconds back.
    w.MemoModeBtn_Click();
    EXPECT_EQ(w.ProgramMode, 0);
    EXPECT_EQ(w.MemoModeBtn->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[26]), Grey);
    for (Legend* l : {w.Label2[25], w.Label2[23], w.Label10, w.Label2[28], w.Label2[24]})
        EXPECT_EQ(fore(l), Teal) << l->objectName().toStdString();
    EXPECT_EQ(fore(w.Label2[47]), Grey);
    EXPECT_EQ(w.ActiveSubM, 4);
    EXPECT_EQ(w.SubOn[4], 1);
    EXPECT_EQ(w.SubMCmd[4]->Picture(), LampOn);
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.OutputLevels[c], pattern(1, 4, c)) << c;
    EXPECT_EQ(w.FadeTime, 9);
    EXPECT_EQ(w.Tempor->Value(), 9);
}

TEST_F(Programming, MemoTimeIsOffWhileProgrammingAndTheFinalRecallFadesWithTheStoredTime) {
    // Memo time on: SubTimer is 1 and recalls fade with each submaster's stored time.
    w.MemoTime_Click();
    w.SubMCmd_Click(6); // stored time 7
    w.MemoModeBtn_Click();
    EXPECT_EQ(w.SubTimer, 0);
    EXPECT_EQ(w.MemoTime->Picture(), LampOff);

    // Leaving recalls submaster 6 with memo time back on, so the simulated clock must run for at
    // least its stored 7 seconds.
    const double start = sim.clock().now();
    w.MemoModeBtn_Click();
    EXPECT_EQ(w.SubTimer, 1);
    EXPECT_EQ(w.MemoTime->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label116), Orange);
    EXPECT_GE(sim.clock().now() - start, 7000.0);
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.OutputLevels[c], pattern(1, 6, c)) << c;
}

TEST_F(Programming, StoreWritesTheStageAndTheFadeTimeThenLoadsTheNextSubmaster) {
    enter(1, 1);
    w.BancoA[2]->letValue(55); // channel 2 at 200
    w.BancoB[3]->letValue(0);  // channel 19 at full
    // The time written is the fade time set now, 12, not the submaster's stored (1 + 1) % 10 = 2.
    fadeTime(12);
    // Only the press: both the store and the load of the next submaster happen before the release.
    w.Memo_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.Memo->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[25]), Orange);

    // Channel 2 takes the edit 255 - 55 = 200, channel 19 (fader B3 at 0) takes 255, and every
    // other channel keeps the pattern.
    const int r = row(1, 1);
    for (int c = 1; c <= ChannelCount; ++c) {
        const int expected = c == 2 ? 200 : c == 19 ? 255 : pattern(1, 1, c);
        EXPECT_EQ(w.ShowMemory[r][c], expected) << c;
    }
    EXPECT_EQ(w.ShowMemory[r][ShowFadeTimeColumn], 12);
    EXPECT_EQ(w.LastStoredSub, 1);
    EXPECT_EQ(w.LastStoredPage, 1);
    EXPECT_EQ(w.ShowUnsaved, 0);
    // Submaster 2 is loaded, its own stored time with it.
    EXPECT_EQ(w.ActiveSubM, 2);
    expectEditOf(1, 2, "next");
    // A fade time of 3 is submaster 2's stored (1 + 2) % 10.
    EXPECT_EQ(w.FadeTime, 3);

    w.Memo_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.Memo->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[25]), Grey);
}

TEST_F(Programming, StoreTakesOnlyTheLeftButtonAndOnlyInProgrammingMode) {
    // Outside programming mode a left press stores nothing and the lamp stays off.
    w.SubMCmd_Click(1);
    w.Memo_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.LastStoredSub, 0);
    EXPECT_EQ(w.Memo->Picture(), LampOff);
    w.MemoModeBtn_Click();
    // In programming mode a right press is ignored: nothing is stored and the edit does not move
    // on to submaster 2.
    w.Memo_MouseDown(PictureKey::RightButton, 0, 0, 0);
    EXPECT_EQ(w.LastStoredSub, 0);
    EXPECT_EQ(w.ActiveSubM, 1);
}

TEST_F(Programming, StoredLevelsFollowTheGrandMaster) {
    // Channels 1, 2 and 64 of the pattern hold 52, 53 and 115; at 127 / 255 they are 25.9, 26.4 and 57.3.
    struct Case {
        int masterValue;
        int grandMaster;
        std::array<int, 3> stored; // channels 1, 2, 64
    };
    // Master values 0, 128 and 255 give grand masters 255, 127 and 0; at 0 every stored level
    // drops to 0.
    for (const Case& c :
         {Case{0, 255, {52, 53, 115}}, Case{128, 127, {26, 26, 57}}, Case{255, 0, {0, 0, 0}}}) {
        w.Master->letValue(c.masterValue);
        ASSERT_EQ(w.GrandMaster, c.grandMaster);
        // The row is refilled each round, because the previous store overwrote it with scaled
        // levels.
        storePattern(1, 8);
        enter(1, 8);
        store();
        const auto& r = w.ShowMemory[row(1, 8)];
        EXPECT_EQ((std::array<int, 3>{r[1], r[2], r[64]}), c.stored) << c.grandMaster;
        // After the store the edit has moved on to submaster 9, so leaving recalls that one, and
        // the key to release is ActiveSubM rather than 8.
        w.MemoModeBtn_Click();
        w.SubMCmd_Click(w.ActiveSubM); // release
    }
}

TEST_F(Programming, StoreOnTheLastSubmasterOfTheLastPageWrapsToPageOne) {
    // Submaster 24 of page 24 is the last row; the store moves the edit to submaster 1 of page 1
    // and lights that page's key.
    enter(24, 24);
    store();
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(pageLit(), 1);
    EXPECT_EQ(w.ActiveSubM, 1);
    expectEditOf(1, 1, "page 1");
}

TEST_F(Programming, StoreAfterAPageClickWritesIntoTheNewPage) {
    enter(2, 6);
    w.BancoA[1]->letValue(5); // channel 1 at 250
    // The page click keeps programming mode and the edit on stage, so the output still shows 250.
    w.PageBtn_Click(9);
    EXPECT_EQ(w.ProgramMode, 1);
    EXPECT_EQ(w.OutputLevels[1], 250);
    // The store writes the page 2 edit into submaster 6 of page 9, with channel 2 still holding
    // page 2's pattern, and leaves the page 2 row as it was.
    store();
    EXPECT_EQ(w.ShowMemory[row(9, 6)][1], 250);
    EXPECT_EQ(w.ShowMemory[row(9, 6)][2], pattern(2, 6, 2));
    EXPECT_TRUE(rowIsPattern(row(2, 6), 2, 6));
}

TEST_F(Programming, DeleteMovesTheFollowingSubmastersOfThePageUp) {
    // Times of 12 and 3 on submasters 1 and 2 let the moved row's time be told apart from the fade
    // time the console keeps.
    storePattern(3, 1, 12);
    storePattern(3, 2, 3);
    enter(3, 1);
    ASSERT_EQ(w.FadeTime, 12);
    // The delete happens on the press.
    w.MemReset_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.MemReset->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[23]), Orange);

    // Submasters 2 to 24 of page 3 each move up one row, taking their times with them, and row 24
    // is left empty.
    for (int s = 1; s <= 23; ++s)
        EXPECT_TRUE(rowIsPattern(row(3, s), 3, s + 1)) << s;
    EXPECT_EQ(w.ShowMemory[row(3, 1)][ShowFadeTimeColumn], 3);
    EXPECT_TRUE(rowIsEmpty(row(3, 24)));
    // Other pages, checked at their first and last rows, are untouched.
    for (int p : {1, 2, 4, 24})
        for (int s : {1, 24})
            EXPECT_TRUE(rowIsPattern(row(p, s), p, s)) << p << "/" << s;
    EXPECT_EQ(w.ShowUnsaved, 1);

    // The edit shows what moved up; the fader shows its time, the fade time stays.
    EXPECT_EQ(w.ActiveSubM, 1);
    EXPECT_EQ(w.SubOn[1], 1);
    expectEditOf(3, 2, "moved up");
    EXPECT_EQ(w.Tempor->Value(), 3);
    EXPECT_EQ(w.Text2->Caption(), QString("3"));
    EXPECT_EQ(w.FadeTime, 12);
    // Storing now writes the kept fade time 12, not the 3 that moved up with the row.
    store();
    EXPECT_EQ(w.ShowMemory[row(3, 1)][ShowFadeTimeColumn], 12);

    w.MemReset_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.MemReset->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[23]), Grey);
}

TEST_F(Programming, DeleteOfTheLastSubmasterOnlyEmptiesIt) {
    // With no row after it, deleting submaster 24 only empties it and blacks out the output.
    enter(5, 24);
    remove();
    EXPECT_TRUE(rowIsEmpty(row(5, 24)));
    for (int s = 1; s <= 23; ++s)
        EXPECT_TRUE(rowIsPattern(row(5, s), 5, s)) << s;
    for (int c = 1; c <= ChannelCount; ++c)
        EXPECT_EQ(w.OutputLevels[c], 0) << c;
}

TEST_F(Programming, DeleteAfterAPageClickShowsTheSubmasterThatMovedUp) {
    enter(2, 5);
    w.PageBtn_Click(4); // submaster 5 of page 4 is now edited, its key dark
    // The delete acts on page 4: its submaster 6 moves up into row 5 and is shown lit and loaded
    // as the edit.
    remove();
    EXPECT_TRUE(rowIsPattern(row(4, 5), 4, 6));
    EXPECT_EQ(w.SubOn[5], 1);
    expectEditOf(4, 6, "moved up");
}

TEST_F(Programming, ClearEmptiesOnlyTheEditedSubmaster) {
    // The last column of row 5/3 is made nonzero, so rowIsEmpty proves that the clear reaches
    // every column, not only the channels.
    w.ShowMemory[row(5, 3)][ShowMemoryColumns] = 7;
    enter(5, 3);
    const int fadeTimeBefore = w.FadeTime;
    w.SSCommand9_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.SSCommand9->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label10), Orange);
    // Only row 5/3 empties; its neighbours and submaster 3 of page 1 keep the pattern.
    EXPECT_TRUE(rowIsEmpty(row(5, 3)));
    for (int s : {2, 4})
        EXPECT_TRUE(rowIsPattern(row(5, s), 5, s)) << s;
    EXPECT_TRUE(rowIsPattern(row(1, 3), 1, 3));
    // The edit goes to level 0 everywhere: output 0, edit buffer 255, and the bank A faders at
    // 255, their bottom.
    for (int c = 1; c <= ChannelCount; ++c) {
        EXPECT_EQ(w.OutputLevels[c], 0) << c;
        EXPECT_EQ(w.EditBuffer[c], 255) << c;
    }
    for (int c = 1; c <= 32; ++c) {
        EXPECT_EQ(w.MemoryA[c], 0) << c;
        EXPECT_EQ(w.SubMix[c], 0) << c;
    }
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(w.BancoA[i]->Value(), 255) << i;
    EXPECT_EQ(w.ShowUnsaved, 1);
    // The fade time stays as entry left it.
    EXPECT_EQ(w.FadeTime, fadeTimeBefore);
    w.SSCommand9_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.SSCommand9->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label10), Grey);
}

// Clearing writes the shown faders, whose handlers clear the edit of their
// channels and yield: input arriving there (a group key, another submaster's key)
// waits until every channel shown when the clear began is cleared, then acts.
TEST_F(Programming, InputAtTheClearsYieldsWaitsUntilItHasFinished) {
    struct Case {
        const char* what;
        int page;
        void (*input)(Lumivor&);
    };
    // The two inputs leave different traces: the group key shows group 2, and the submaster key
    // loads submaster 4.
    const Case cases[] = {
        {"group key", 5, [](Lumivor& l) { l.PageChoise_Click(2); }},
        {"submaster key", 6, [](Lumivor& l) { l.SubMCmd_Click(4); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        enter(k.page, 3);
        // The yield count before the clear, used below to prove that the clear itself yields more
        // than three times.
        const int yields = sim.pump().yields();
        // The input is set to arrive at a yield during the clear, and the test expects it to be
        // held back until the clear has ended.
        AtYield input(
            sim, [&] { k.input(w); }, 3);
        clear();
        EXPECT_GT(sim.pump().yields(), yields + 3) << "the clear yields";
        EXPECT_FALSE(input.delivered()) << "the input waits";
        // Up to three yields of the message loop after the clear are allowed for the waiting input
        // to be delivered.
        for (int i = 0; i < 3 && !input.delivered(); ++i)
            sim.pump().yield(); // the message loop, after the clear
        ASSERT_TRUE(input.delivered());

        EXPECT_TRUE(rowIsEmpty(row(k.page, 3)));
        // ActiveSubM tells which input was taken. A submaster key loads submaster 4 after the
        // clear; a group key leaves group 2 shown with its channels still cleared, and group 1 is
        // then put back for the next case.
        if (w.ActiveSubM == 4) {
            expectEditOf(k.page, 4, "the other submaster loaded after the clear");
        } else {
            EXPECT_EQ(w.ChannelGroup, 2);
            for (int c = 1; c <= 32; ++c) {
                EXPECT_EQ(w.MemoryA[c], 0) << c;
                EXPECT_EQ(w.SubMix[c], 0) << c;
            }
            w.PageChoise_Click(1);
        }
        // Leaving programming mode returns the desk to the state that the next case's enter
        // expects.
        w.MemoModeBtn_Click();
        ASSERT_EQ(w.ProgramMode, 0);
    }
}

TEST_F(Programming, DeleteAndClearActOnlyInProgrammingMode) {
    // Submaster 2 is recalled but programming mode is off. Delete and clear must then change
    // neither row 2 nor row 3, which a delete would move up, nor mark the show.
    w.SubMCmd_Click(2);
    remove();
    clear();
    EXPECT_TRUE(rowIsPattern(row(1, 2), 1, 2));
    EXPECT_TRUE(rowIsPattern(row(1, 3), 1, 3));
    EXPECT_EQ(w.ShowUnsaved, 0);
    EXPECT_EQ(w.MemReset->Picture(), LampOff);
    EXPECT_EQ(w.SSCommand9->Picture(), LampOff);
}

TEST_F(Programming, EraseAnsweredNoChangesNothingButTheKey) {
    enter(1, 2);
    // Copies of the show memory and the output, to prove that a No leaves both exactly as they
    // were.
    const auto memory = w.ShowMemory;
    const auto output = w.OutputLevels;
    erase(platform::MsgResult::No);
    // Exactly one box, asked in the console's style: Yes/No, an exclamation icon, and No as the
    // default second button.
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const auto& box = sim.messageBoxes().shown().front().request;
    EXPECT_EQ(box.text, QString("DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?"));
    EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(box.title, QString("Lumivor"));
    EXPECT_EQ(w.ShowMemory, memory);
    EXPECT_EQ(w.OutputLevels, output);
    EXPECT_EQ(w.ShowUnsaved, 0);
    // Only the erase key changes, its frame back off and its legend grey.
    EXPECT_EQ(w.MDelete->Picture(), FrameOff);
    EXPECT_EQ(fore(w.Label2[28]), Grey);
}

TEST_F(Programming, EraseAnsweredYesEmptiesTheShowAndStaysInProgrammingMode) {
    enter(4, 7);
    erase(platform::MsgResult::Yes);
    // Every stored row on every page is emptied.
    for (int r = 1; r <= ShowStoredRows; ++r)
        ASSERT_TRUE(rowIsEmpty(r)) << r;
    EXPECT_EQ(w.Label2[50]->Caption(), QString("none"));
    EXPECT_EQ(w.ShowUnsaved, 1);
    // The console stays in programming mode on submaster 7 with an empty edit: fade-time fader 0,
    // output 0, and the edit buffer and bank B faders at 255.
    EXPECT_EQ(w.ProgramMode, 1);
    EXPECT_EQ(w.ActiveSubM, 7);
    EXPECT_EQ(w.SubOn[7], 1);
    EXPECT_EQ(w.Tempor->Value(), 0);
    for (int c = 1; c <= ChannelCount; ++c) {
        EXPECT_EQ(w.OutputLevels[c], 0) << c;
        EXPECT_EQ(w.EditBuffer[c], 255) << c;
    }
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(w.BancoB[i]->Value(), 255) << i;
    EXPECT_EQ(w.MDelete->Picture(), FrameOff);
}

TEST_F(Programming, EraseIsRefusedOutsideProgrammingMode) {
    w.SubMCmd_Click(1);
    // Outside programming mode the press shows the refused frame and asks nothing; the release
    // puts the frame back.
    w.MDelete_MouseDown(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.MDelete->Picture(), FrameRefused);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_TRUE(rowIsPattern(row(1, 1), 1, 1));
    w.MDelete_MouseUp(PictureKey::LeftButton, 0, 0, 0);
    EXPECT_EQ(w.MDelete->Picture(), FrameOff);
}

// Every change of the stored submasters, a store included, is guarded until the show is saved:
// leaving, the console reset, New Show and Load Show ask first, in the console's style, and No
// leaves the show, the mode and the program as they are.
TEST_F(Programming, AChangedShowIsNotDiscardedWithoutAQuestion) {
    using platform::MsgResult;
    // Each question starts with this prefix while the show holds an unsaved change.
    const QString notSaved = QStringLiteral("SHOW IS NOT SAVED. ");
    struct Guard {
        const char* name;
        std::function<void()> act;
        QString question;
    };
    // Five ways to discard the show, each with its own question; the window's close box asks the
    // same as Exit.
    const Guard guards[] = {
        {"Exit", [&] { w.VaiVia->trigger(); }, notSaved + "DO YOU REALLY WANT TO CLOSE Lumivor?"},
        {"close box", [&] { w.close(); }, notSaved + "DO YOU REALLY WANT TO CLOSE Lumivor?"},
        {"console reset", [&] { w.ConsoleReset->trigger(); },
         notSaved + "DO YOU REALLY WANT TO RESET Lumivor?"},
        {"New Show", [&] { w.Resetta->trigger(); },
         notSaved + "DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?"},
        {"Load Show", [&] { w.LoadFile->trigger(); }, notSaved + "DO YOU REALLY WANT TO LOAD ANOTHER SHOW?"},
    };
    // Each of the four programming keys makes one change to guard.
    const std::pair<const char*, PictureKey*> changes[] = {
        {"store", w.Memo}, {"delete", w.MemReset}, {"clear", w.SSCommand9}, {"erase", w.MDelete}};

    enter(1, 1);
    for (const auto& [change, key] : changes) {
        SCOPED_TRACE(change);
        // Saved first, so that this change alone is what is not saved.
        if (w.ShowUnsaved == 1) sim.fileDialogs().enqueueChoice(QStringLiteral("before ") + change);
        w.SaveFile->trigger();
        ASSERT_FALSE(w.ShowNotSaved());

        // The erase asks first, so its Yes is queued before the click.
        if (key == w.MDelete) sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
        // A real press and release through QTest, reaching the key's mouse handlers.
        QTest::mouseClick(key, Qt::LeftButton);
        // The show after this change, which every refused guard must leave as it is.
        const auto changed = w.ShowMemory;
        // After a No the guards must open no file dialog, so the count is taken now.
        const std::size_t dialogs = sim.fileDialogs().requests().size();
        for (const Guard& g : guards) {
            SCOPED_TRACE(g.name);
            // Each guard starts with no box shown and one No queued, so exactly one question must
            // be asked and refused.
            sim.messageBoxes().clear();
            sim.messageBoxes().enqueueAnswer(MsgResult::No);
            g.act();
            ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
            const platform::MessageBoxRequest& box = sim.messageBoxes().shown()[0].request;
            EXPECT_EQ(box.text, g.question);
            EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
            EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
            // After a No: the same show, still in programming mode, no program end and no file
            // dialog.
            EXPECT_TRUE(w.ShowMemory == changed);
            EXPECT_EQ(w.ProgramMode, 1);
            EXPECT_FALSE(sim.program().endRequested());
            EXPECT_EQ(sim.fileDialogs().requests().size(), dialogs);
        }
    }

    // Saved, nothing is left to lose: Exit ends the program without a question.
    sim.fileDialogs().enqueueChoice(QStringLiteral("erased"));
    w.SaveFile->trigger();
    // Boxes from the rounds above are cleared, so the empty check sees only what Exit asks.
    sim.messageBoxes().clear();
    w.VaiVia->trigger();
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_TRUE(sim.program().endRequested());
}

} // namespace
