// Editing in the submaster editor: typed values taken by the tick, and the
// keys copy, paste, all, reset and del.

#include "editor_desk.h"

namespace {

// Every test in this fixture starts with the editor already open over the freshly loaded show,
// because SetUp opens it after the desk's own setup.
struct Editing : EditorDesk {
    void SetUp() override {
        EditorDesk::SetUp();
        open();
    }
};

// Grad 1 means percent entry and grad 2 raw entry, and the fade-time box 65 takes 0 to 900 under
// either. A rejected text, such as "256", "7a", "-5" or "150" in percent, leaves the cell at 0 and
// the box empty after the tick. Accepted percent values match value*255/100 dropped to a whole
// number: 50 gives 127.5, stored 127, and 2 gives 5.1, stored 5.
TEST_F(Editing, TypedValuesAreCheckedAndTakenByTheTick) {
    struct Case {
        std::int16_t grad;
        int box;
        const char* typed;
        std::int16_t stored;
        const char* shownAfterTick;
    };
    const Case cases[] = {
        {1, 4, "150", 0, ""},       {2, 4, "150", 150, "150"},  {2, 4, "256", 0, ""},
        {2, 4, "255", 255, "255"},  {2, 4, "7a", 0, ""},        {1, 4, "a", 0, ""},
        {2, 4, "0", 0, "0"},        {1, 4, "1", 2, "1"},        {1, 4, "2", 5, "2"},
        {1, 4, "50", 127, "50"},    {1, 4, "99", 252, "99"},    {1, 4, "100", 255, "100"},
        {1, 65, "900", 900, "900"}, {2, 65, "900", 900, "900"}, {1, 65, "901", 0, ""},
        {2, 4, "-5", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in box " + std::to_string(c.box) + " grad " +
                     std::to_string(c.grad));
        w.Grad = c.grad;
        // The cell is preset to 77 so that every case, rejected ones included, shows the tick
        // writing it; a rejection turns 77 into 0.
        ed->EditMemory[row(1, 1)][c.box] = 77;
        // Cleared so that the last check proves the tick itself marked the copy modified, which it
        // does even for a rejected text.
        ed->EditModified = 0;
        type(c.box, QString::fromLatin1(c.typed));
        // The box turns green as soon as it is typed into, before the tick has taken anything.
        EXPECT_EQ(colour(c.box), Green);
        EXPECT_EQ(ed->LastEditedBox, c.box);
        tick();
        EXPECT_EQ(shown(c.box), c.stored);
        EXPECT_EQ(box(c.box), QString::fromLatin1(c.shownAfterTick));
        EXPECT_EQ(ed->EditModified, 1);
    }
}

// Backspace is reported as 8 and Return as 13, while Home and Delete carry no character and leave
// the last reported key at 13.
TEST_F(Editing, BackspaceAndEnterAreTakenAndKeysWithoutACharacterAreNotReported) {
    w.Grad = 2;
    type(4, QStringLiteral("123"));
    QTest::keyClick(ed->Text1[4], Qt::Key_Backspace);
    EXPECT_EQ(ed->LastEditKey, 8);
    QTest::keyClick(ed->Text1[4], Qt::Key_Return);
    EXPECT_EQ(ed->LastEditKey, 13);
    tick();
    // "123" less its last character is "12", which the tick stores.
    EXPECT_EQ(shown(4), 12);
    QTest::keyClick(ed->Text1[4], Qt::Key_Home);
    QTest::keyClick(ed->Text1[4], Qt::Key_Delete);
    EXPECT_EQ(ed->LastEditKey, 13);
    EXPECT_EQ(box(4), QStringLiteral("2"));
    tick(); // the box typed into last is checked again at every tick
    EXPECT_EQ(shown(4), 2);
}

TEST_F(Editing, ShownAgainATypedValueTakesTheDisplayForm) {
    w.Grad = 1;
    type(4, QStringLiteral("1"));
    tick();
    type(5, QStringLiteral("0"));
    tick();
    // Command1 shows the submaster again from the copy, so the boxes take the display form of the
    // stored values, not the typed text.
    ed->Command1_Click();
    EXPECT_EQ(box(4), QString()); // 2 reads as 0 percent
    EXPECT_EQ(box(5), QString());
    EXPECT_EQ(colour(4), Green); // an emptied box keeps its colour
}

TEST_F(Editing, AnUnchangedValueLeavesTheCopyUnmodified) {
    w.Grad = 2;
    // In raw mode the typed text equals the stored level, so the tick finds no difference and the
    // copy stays unmodified.
    type(4, QString::number(show[1][4]));
    tick();
    EXPECT_EQ(ed->EditModified, 0);
}

// A fraction is stored as its nearest whole number, a half to the even one; saved, it is
// no change any more at the following ticks, and closing asks nothing.
TEST_F(Editing, AFractionIsStoredWholeAndStaysSaved) {
    w.Grad = 2;
    const struct {
        int box;
        const char* typed;
        std::int16_t stored;
    } cases[] = {{4, "2.5", 2}, {4, "3.5", 4}, {4, "7.25", 7}, {65, "10.5", 10}};
    // "2.5" gives 2 and "3.5" gives 4 because a half goes to the even neighbour. The fade-time box
    // 65 follows the same rule, 10.5 giving 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.box, QString::fromLatin1(c.typed));
        tick();
        EXPECT_EQ(shown(c.box), c.stored);
        EXPECT_EQ(ed->EditModified, 1);
        ed->Salva_Click();
        // The saved box is still the last edited one and is checked again at each of these ticks,
        // yet its value already matches, so nothing counts as modified.
        tick();
        tick();
        EXPECT_EQ(ed->EditModified, 0);
    }
    // Nothing is unsaved, so closing removes the editor without any message box.
    ed->Chiudi_Click();
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_TRUE(w.SubEditForm.isNull());
}

TEST_F(Editing, AValueTypedIntoAnotherBoxBeforeTheTickIsNotLost) {
    w.Grad = 2;
    type(4, QStringLiteral("40"));
    // Box 9 becomes the last edited box before the tick, yet the earlier text in box 4 still
    // reaches the copy.
    type(9, QStringLiteral("90"));
    tick();
    EXPECT_EQ(shown(4), 40);
    EXPECT_EQ(shown(9), 90);
}

TEST_F(Editing, RefilledBoxesAreNotValidatedAgainstAnotherSubmaster) {
    w.Grad = 2;
    type(3, QStringLiteral("50"));
    // Moving to submaster 2 before the tick stores the 50 in submaster 1 and resets the last
    // edited box to 0, so the tick cannot write it into submaster 2's box 3.
    ed->Prossimo_Click(); // before the tick
    tick();
    EXPECT_EQ(ed->EditMemory[row(1, 1)][3], 50);
    EXPECT_EQ(ed->EditMemory[row(1, 2)][3], show[row(1, 2)][3]);
    EXPECT_EQ(ed->LastEditedBox, 0);
    // Changes without a key, such as a text pasted with the mouse, count once a key was typed there.
    type(6, QStringLiteral("1"));
    // setText sends no key, but box 6 is the last edited box after the typed "1", so the tick
    // takes the 60.
    ed->Text1[6]->setText(QStringLiteral("60"));
    tick();
    EXPECT_EQ(ed->EditMemory[row(1, 2)][6], 60);
}

TEST_F(Editing, CopyThenPasteElsewhereCopiesTheWholeRow) {
    // Copying fills the clipboard and does not count as a change.
    ed->Copia_Click();
    EXPECT_EQ(ed->EditModified, 0);
    EXPECT_EQ(ed->EditClipboard, show[1]);
    ed->Prossimo_Click();
    ed->Incolla_Click();
    EXPECT_EQ(ed->EditMemory[2], show[1]); // fade time and the spare column too
    EXPECT_EQ(ed->EditModified, 1);
    EXPECT_EQ(box(2), QString::number(show[1][2]));
    EXPECT_EQ(colour(2), Green);
    EXPECT_EQ(colour(SubEdit::TimeBox), Green);
}

TEST_F(Editing, PasteIntoTheSameSubmasterChangesNothingButCounts) {
    ed->Copia_Click();
    ed->Incolla_Click();
    // The row pasted over itself is identical, yet paste still marks the copy modified, unlike the
    // unchanged typed value earlier.
    EXPECT_EQ(ed->EditMemory, show);
    EXPECT_EQ(ed->EditModified, 1);
}

TEST_F(Editing, PasteBeforeAnyCopyClearsTheSubmaster) {
    ed->Incolla_Click();
    // The clipboard starts as all zeros, so pasting before any copy clears all 67 entries of
    // submaster 1.
    EXPECT_EQ(ed->EditMemory[1], (std::array<std::int16_t, 67>{}));
    EXPECT_EQ(box(1), QString());
}

TEST_F(Editing, AllSetsEveryLevelToFullAndKeepsTheTime) {
    for (std::int16_t grad : {1, 2}) {
        w.Grad = grad;
        ed->EditModified = 0;
        ed->All_Click();
        EXPECT_EQ(ed->EditModified, 1);
        for (int c = 1; c <= ChannelCount; ++c)
            EXPECT_EQ(shown(c), 255);
        // Box 64 shows full as "100" in percent mode and "255" in raw mode.
        EXPECT_EQ(box(64), grad == 1 ? QStringLiteral("100") : QStringLiteral("255"));
        EXPECT_EQ(colour(64), Green);
        EXPECT_EQ(shown(ShowFadeTimeColumn), show[1][ShowFadeTimeColumn]);
        EXPECT_EQ(shown(66), show[1][66]);
    }
}

TEST_F(Editing, ResetClearsLevelsAndTimeButNotTheSpareColumn) {
    const QColor before = colour(1);
    // Reset zeroes channels 1 to ShowFadeTimeColumn, the fade time included, and leaves column 66
    // and the box colours alone.
    ed->None_Click();
    EXPECT_EQ(ed->EditModified, 1);
    for (int c = 1; c <= ShowFadeTimeColumn; ++c)
        EXPECT_EQ(shown(c), 0);
    EXPECT_EQ(shown(66), show[1][66]);
    EXPECT_EQ(box(SubEdit::TimeBox), QString());
    EXPECT_EQ(colour(1), before);
}

TEST_F(Editing, DelMovesTheFollowingSubmastersOfThePageUp) {
    w.Grad = 1;
    pick(ed->Combo1, 3);
    pick(ed->Combo2, 1);
    ed->Cancella_Click();
    // row(3, 0) is the row just before page 3's first submaster; with 24 submasters to a page, as
    // these loops assume, base is 48 and t covers rows 49 to 72.
    const int base = row(3, 0);
    for (int t = 1; t <= 23; ++t)
        for (int c = 1; c <= ShowFadeTimeColumn; ++c)
            ASSERT_EQ(ed->EditMemory[base + t][c], show[base + t + 1][c]) << t << "," << c;
    for (int c = 1; c <= ShowFadeTimeColumn; ++c)
        EXPECT_EQ(ed->EditMemory[base + 24][c], 0);
    for (int t = 1; t <= 24; ++t)
        EXPECT_EQ(ed->EditMemory[base + t][66], show[base + t][66]);
    EXPECT_EQ(ed->EditMemory[row(2, 24)], show[row(2, 24)]);
    EXPECT_EQ(ed->EditMemory[row(4, 1)], show[row(4, 1)]);
    // The view stays on the deleted slot, which now holds what was submaster 2.
    EXPECT_EQ(ed->EditorSub, 1);
    EXPECT_EQ(ed->EditModified, 1);
    // The time of the submaster that moved up shows in seconds, in green.
    EXPECT_EQ(box(SubEdit::TimeBox), QString::number(show[base + 2][ShowFadeTimeColumn]));
    EXPECT_EQ(colour(SubEdit::TimeBox), Green);
}

TEST_F(Editing, DelOnTheLastSubmasterOnlyClearsIt) {
    pick(ed->Combo2, 24);
    // Submaster 24 has nothing after it to move up, so only its levels and time are cleared, and
    // row 23 is untouched.
    ed->Cancella_Click();
    for (int c = 1; c <= ShowFadeTimeColumn; ++c)
        EXPECT_EQ(ed->EditMemory[24][c], 0);
    EXPECT_EQ(ed->EditMemory[24][66], show[24][66]);
    EXPECT_EQ(ed->EditMemory[23], show[23]);
}

} // namespace
