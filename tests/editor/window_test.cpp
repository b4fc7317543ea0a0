// The editor window: opening, showing a submaster, the lists, next, the tick,
// saving and closing with the console's re-read and re-fire.

#include "editor_desk.h"

#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/audio_sim.h"
#include "platform/messagebox.h"
#include "playback/analyser.h"
#include "playback/audiotrigger.h"
#include "playback/spectrumwindow.h"
#include "tests/support/messageboxes.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>

using platform::MsgResult;

namespace {

// Unlike the editing fixture, nothing is opened in SetUp, so each test opens the editor itself or
// checks that it stays closed.
struct Opening : EditorDesk {};

TEST_F(Opening, NothingWithoutAShow) {
    // SetUp puts the show's name in this caption; with "none" there, the menu opens no editor and
    // the console stays usable.
    w.Label2[50]->setCaption(QStringLiteral("none"));
    w.Editasub->trigger();
    EXPECT_TRUE(w.SubEditForm.isNull());
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(Opening, FromTheMenuOnTheActiveSubmasterWithTheConsoleDisabled) {
    w.SelectPage(3);
    // Submaster 5 of page 3 made active, so the editor should open on it and note it for re-firing
    // at closing.
    w.SubMCmd_Click(5);
    ASSERT_EQ(w.ActiveSubM, 5);
    w.Editasub->trigger();
    ed = w.SubEditForm;
    ASSERT_NE(ed, nullptr);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(ed->isEnabled());
    // The title is "Edit " followed by the show file's name.
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("Edit show.lvx"));
    EXPECT_EQ(ed->EditorPage, 3);
    EXPECT_EQ(ed->EditorSub, 5);
    // The lists show page and submaster as two-digit texts, and the editor keeps the same texts in
    // EditorPageText and EditorSubText.
    EXPECT_EQ(ed->Combo1->currentText(), QStringLiteral("03"));
    EXPECT_EQ(ed->Combo2->currentText(), QStringLiteral("05"));
    EXPECT_EQ(ed->EditorPageText, QStringLiteral("03"));
    EXPECT_EQ(ed->EditorSubText, QStringLiteral("05"));
    EXPECT_EQ(ed->RefireSub, 5);
    EXPECT_EQ(ed->EditMemory, show);
    const int r = row(3, 5);
    EXPECT_EQ(box(1), QString::number(show[r][1]));
    // A value shown unedited is orange; typing turns it green.
    EXPECT_EQ(colour(1), Orange);
    EXPECT_EQ(box(SubEdit::TimeBox), QString::number(show[r][ShowFadeTimeColumn]));
    EXPECT_EQ(ed->Label1[64]->Caption(), QStringLiteral("64"));
    for (PictureKey* key : {ed->Prossimo, ed->Chiudi, ed->Command1})
        EXPECT_EQ(key->Picture(), LampOff);
}

// The editor opened (from the keyboard) while a flash key of the console is held:
// the disabled console never sees the key's release, so the key lets go as the
// window is disabled, and the flash ends instead of staying on stage.
TEST_F(Opening, AFlashHeldAsTheEditorOpensEnds) {
    struct Case {
        const char* what;
        void (*prepare)(Lumivor&);
        PictureKey* (*key)(Lumivor&);
        int channel;
    };
    const Case cases[] = {
        {"channel flash", [](Lumivor&) {}, [](Lumivor& l) { return l.AllLight[9]; }, 9},
        {"submaster flash", [](Lumivor& l) { l.SubFlash_Click(); }, [](Lumivor& l) { return l.SubMCmd[2]; },
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // SetUp runs again so each case starts from a freshly loaded show with every fader at
        // zero.
        SetUp();
        // The submaster case first switches the submaster keys to flash, so pressing SubMCmd[2]
        // flashes submaster 2 of page 1; its channel 1 holds (2*7+1)%256 = 15, so the output rises
        // above 0.
        k.prepare(w);
        PictureKey* key = k.key(w);
        ASSERT_EQ(w.OutputLevels[k.channel], 0);
        QTest::mousePress(key, Qt::LeftButton);
        ASSERT_GT(w.OutputLevels[k.channel], 0) << "the flash is on";

        w.Editasub->trigger();
        ASSERT_FALSE(w.isEnabled());
        EXPECT_EQ(w.OutputLevels[k.channel], 0) << "the flash ended";
        EXPECT_EQ(w.SubFlashHeld, 0);
        // The held-flash entry at index 9 is cleared in both cases.
        EXPECT_EQ(w.HeldFlashes[9].channel, 0);
        QTest::mouseRelease(key, Qt::LeftButton); // lost on the disabled console
        EXPECT_EQ(w.OutputLevels[k.channel], 0);
        w.SubEditForm->Chiudi_Click();
        ASSERT_TRUE(w.isEnabled());
        // Still held as the editor closes, the button comes up over the key: its
        // release was reported when the key let go, and is not reported again.
        QSignalSpy releases(key, &PictureKey::MouseUp);
        QSignalSpy clicks(key, &PictureKey::Click);
        QTest::mouseRelease(key, Qt::LeftButton);
        EXPECT_EQ(releases.count(), 0);
        EXPECT_EQ(clicks.count(), 0);
    }
}

// Only the main window is disabled: the analyser and its settings take the
// operator's input while the editor is open, and sound-to-light goes on.
TEST_F(Opening, TheAnalyserWindowsStayUsable) {
    // The audio input is simulated for the lifetime of this object, so the spectrum window can
    // load without a sound device.
    platform::audio::ScopedSimulation audio;
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    QPointer<frmSpectrum> spectrum = w.frmSpectrumForm.data();
    QPointer<AudioTriggerSettings> settings = spectrum->Form1.data();
    ASSERT_EQ(settings->Scroller2->Value(), 147);
    open();
    ASSERT_FALSE(w.isEnabled());

    EXPECT_TRUE(spectrum->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
    // The keypad plus raises the settings fader; the analyser threshold follows as 255 minus its
    // value, 108 at the starting 147.
    QTest::keyClick(settings->Scroller2, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_GT(settings->Scroller2->Value(), 147);
    EXPECT_EQ(w.analyser().TriggerThreshold, 255 - settings->Scroller2->Value());
    // Closing the settings unloads only them; the spectrum window and its timer keep running.
    QTest::mousePress(settings->Chiudi, Qt::LeftButton);
    EXPECT_FALSE(settings->isLoaded());
    EXPECT_TRUE(spectrum->isLoaded());
    EXPECT_TRUE(spectrum->tmrSpectrum->isEnabled());

    ed->Chiudi_Click();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(spectrum->isLoaded());
}

TEST_F(Opening, WithNoSubmasterActiveShowsSubmasterOneAndClosingPressesNoKey) {
    w.SelectPage(2);
    open();
    EXPECT_EQ(ed->EditorPage, 2);
    // With no active submaster the editor shows submaster 1 and records 0 for re-firing, so
    // closing activates none.
    EXPECT_EQ(ed->EditorSub, 1);
    EXPECT_EQ(ed->RefireSub, 0);
    ed->Chiudi_Click();
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(Opening, MemoTimeIsParkedWhileOpenAndBackAfterwards) {
    w.SubTimer = 1;
    open();
    // SubTimer is parked at 0 while the editor is open, and Attivo = 1 marks that it must be
    // restored at closing.
    EXPECT_EQ(w.SubTimer, 0);
    EXPECT_EQ(w.Attivo, 1);
    ed->Chiudi_Click();
    EXPECT_EQ(w.SubTimer, 1);
    EXPECT_EQ(w.Attivo, 0);

    // With SubTimer already 0 nothing is parked, Attivo stays 0, and closing leaves SubTimer at 0.
    w.SubTimer = 0;
    open();
    EXPECT_EQ(w.Attivo, 0);
    ed->Chiudi_Click();
    EXPECT_EQ(w.SubTimer, 0);
}

TEST_F(Opening, AnUnreadableShowFileIsReportedAndFreesTheConsole) {
    struct Case {
        const char* name;
        QByteArray content; // empty: no file at all
        const char* message;
    };
    const Case cases[] = {
        {"missing", QByteArray(), "Error: File not found"},
        {"short", QByteArray("1,2,3\r\n"), "Error: Input past end of file"},
        {"not a number", QByteArray("1,x,3\r\n"), "Error: Type mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so the "missing" case finds no file and the others are rewritten from
        // nothing.
        QFile::remove(QString::fromLatin1(Title));
        if (!c.content.isEmpty()) {
            // The QFile closes when this block ends, so its bytes are in the file before the
            // editor reads it.
            QFile f(QString::fromLatin1(Title));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // Cleared per case so that exactly one message box can be checked for each failure.
        sim.messageBoxes().clear();
        w.SubTimer = 1;
        w.Editasub_Click();
        EXPECT_TRUE(w.SubEditForm.isNull());
        EXPECT_TRUE(w.isEnabled());
        // A failed read leaves the memo time as it was and Attivo at 0, so nothing stays parked.
        EXPECT_EQ(w.SubTimer, 1);
        EXPECT_EQ(w.Attivo, 0);
        ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
        EXPECT_EQ(sim.messageBoxes().shown()[0].request.text, QString::fromLatin1(c.message));
    }
}

TEST_F(Opening, OutOfRangeValuesAreTakenAsTheConsoleTakesThem) {
    show[1][1] = 300;
    show[1][2] = -4;
    show[1][ShowFadeTimeColumn] = 1000;
    writeShow(show);
    open();
    // Out-of-range values are clamped on reading: 300 becomes 255, -4 becomes 0, and a fade time
    // of 1000 becomes 900.
    EXPECT_EQ(ed->EditMemory[1][1], 255);
    EXPECT_EQ(ed->EditMemory[1][2], 0);
    EXPECT_EQ(ed->EditMemory[1][ShowFadeTimeColumn], 900);
}

// ---- Showing
// -----------------------------------------------------------------------------------------------

TEST_F(EditorDesk, LevelsShowInPercentOrRawAndTheTimeInSeconds) {
    struct Case {
        std::int16_t level;
        const char* percent;
        const char* raw;
    };
    const Case cases[] = {{0, "", ""},        {1, "", "1"},       {2, "", "2"},        {3, "2", "3"},
                          {128, "51", "128"}, {252, "99", "252"}, {253, "100", "253"}, {255, "100", "255"}};
    // The eight levels go into channels 1 to 8 of submaster 1.
    for (int i = 0; i < 8; ++i)
        show[1][i + 1] = cases[i].level;
    show[1][ShowFadeTimeColumn] = 10;
    writeShow(show);
    for (std::int16_t grad : {1, 2}) {
        w.Grad = grad;
        // Opened anew for each grad, so the boxes are filled in that grad's form; closing at the
        // end of the loop lets the next open start fresh.
        open();
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(cases[i].level);
            // Levels 1 and 2 show an empty box in percent mode, as level 0 does, though raw mode
            // shows them.
            EXPECT_EQ(box(i + 1), QString::fromLatin1(grad == 1 ? cases[i].percent : cases[i].raw));
        }
        EXPECT_EQ(box(SubEdit::TimeBox), QStringLiteral("10"));
        ed->Chiudi_Click();
    }
}

TEST_F(EditorDesk, AnEmptyBoxKeepsItsColour) {
    show[1][1] = 0;
    show[2][1] = 9;
    writeShow(show);
    open();
    EXPECT_EQ(colour(1), QColor(192, 192, 192)); // never shown a value
    // Submaster 2 holds 9 in channel 1, so the box shows a value and turns orange.
    ed->Prossimo_Click();
    EXPECT_EQ(colour(1), Orange);
    type(1, QStringLiteral("5"));
    EXPECT_EQ(colour(1), Green);
    // Submaster 1's channel 1 is 0, so the box empties and keeps the green it had from typing.
    pick(ed->Combo2, 1);
    EXPECT_EQ(box(1), QString());
    EXPECT_EQ(colour(1), Green);
}

TEST_F(EditorDesk, ListsAndEditShowTheChosenSubmaster) {
    open();
    pick(ed->Combo1, 7);
    pick(ed->Combo2, 12);
    EXPECT_EQ(ed->EditorPage, 7);
    EXPECT_EQ(ed->EditorSub, 12);
    EXPECT_EQ(ed->EditorPageText, QStringLiteral("07"));
    EXPECT_EQ(ed->EditorSubText, QStringLiteral("12"));
    EXPECT_EQ(box(3), QString::number(show[row(7, 12)][3]));

    // "edit" reads the lists' texts; one that names no submaster changes nothing.
    ed->Combo2->setEditText(QStringLiteral("20"));
    ed->Command1_Click();
    EXPECT_EQ(ed->EditorSub, 20);
    // 99 names no submaster, so the editor stays on 20.
    ed->Combo2->setEditText(QStringLiteral("99"));
    ed->Command1_Click();
    EXPECT_EQ(ed->EditorSub, 20);
}

TEST_F(EditorDesk, TheTickPutsTheShownSubmasterBackIntoTheLists) {
    open();
    // The tick does not read the lists: the malformed "1x" and the unpadded "9" are replaced by
    // the shown submaster, which stays 1.
    ed->Combo1->setEditText(QStringLiteral("1x"));
    ed->Combo2->setEditText(QStringLiteral("9"));
    tick();
    EXPECT_EQ(ed->Combo1->currentText(), QStringLiteral("01"));
    EXPECT_EQ(ed->Combo2->currentText(), QStringLiteral("01"));
    EXPECT_EQ(ed->EditorSub, 1);
}

TEST_F(EditorDesk, NextStepsAcrossPagesAndWraps) {
    open();
    const struct {
        int page, sub, nextPage, nextSub;
    } cases[] = {{1, 1, 1, 2}, {7, 24, 8, 1}, {24, 24, 1, 1}};
    for (const auto& c : cases) {
        pick(ed->Combo1, c.page);
        pick(ed->Combo2, c.sub);
        ed->Prossimo_Click();
        EXPECT_EQ(ed->EditorPage, c.nextPage);
        EXPECT_EQ(ed->EditorSub, c.nextSub);
        EXPECT_EQ(box(2), QString::number(show[row(c.nextPage, c.nextSub)][2]));
        tick();
        // After the tick the lists show the new position zero-padded to two digits, e.g. page 8 as
        // "08".
        EXPECT_EQ(ed->Combo1->currentText(), QStringLiteral("%1").arg(c.nextPage, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(ed->Combo2->currentText(), QStringLiteral("%1").arg(c.nextSub, 2, 10, QLatin1Char('0')));
    }
}

TEST_F(EditorDesk, KeysShowTheirPressOnFaceAndCaption) {
    open();
    // A right-button press also lights the key and turns its caption, Label1[68], orange until
    // release.
    emit ed->Salva->MouseDown(PictureKey::RightButton, 0, 0, 0);
    EXPECT_EQ(ed->Salva->Picture(), LampOn);
    EXPECT_EQ(ed->Label1[68]->ForeColor(), Orange);
    emit ed->Salva->MouseUp(PictureKey::RightButton, 0, 0, 0);
    EXPECT_EQ(ed->Salva->Picture(), LampOff);
    EXPECT_EQ(ed->Label1[68]->ForeColor(), Grey);
}

// ---- Saving and closing ----------------------------------------------------------------------------------

TEST_F(EditorDesk, SaveWritesTheCopyAndClosingMakesTheConsoleReadIt) {
    open();
    ed->All_Click();
    ed->Salva_Click();
    // After saving, nothing is unsaved and the edited boxes go back from green to orange.
    EXPECT_EQ(ed->EditModified, 0);
    EXPECT_EQ(colour(5), Orange);
    EXPECT_EQ(readShow(), ed->EditMemory);
    QFile raw(QString::fromLatin1(Title));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Each line in the saved file ends in CR LF.
    EXPECT_TRUE(raw.readLine().endsWith("\r\n"));
    EXPECT_EQ(w.ShowMemory[1][1], show[1][1]); // the console takes it at closing

    // Closing after a save asks nothing and has the console read the file, so channel 1 of
    // submaster 1 becomes the 255 set by All.
    ed->Chiudi_Click();
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_EQ(w.ShowMemory[1][1], 255);
    EXPECT_EQ(w.ShowUnsaved, 0);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.SubEditForm.isNull());
}

TEST_F(EditorDesk, ClosingWithUnsavedChangesAsks) {
    open();
    ed->None_Click();
    // Answering No to the question keeps the editor open, the console disabled and the copy still
    // modified.
    sim.messageBoxes().enqueueAnswer(MsgResult::No);
    ed->Chiudi_Click();
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const auto& q = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(q.text, QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE ?"));
    EXPECT_EQ(q.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(q.icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(q.defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(q.title, QStringLiteral("Lumivor"));
    EXPECT_FALSE(w.SubEditForm.isNull());
    EXPECT_EQ(ed->EditModified, 1);
    EXPECT_FALSE(w.isEnabled());

    // Yes discards the editor's changes; the console's show and the file stay as they were.
    const auto before = w.ShowMemory;
    // This time Yes closes the editor without saving anything.
    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    ed->Chiudi_Click();
    EXPECT_TRUE(w.SubEditForm.isNull());
    EXPECT_TRUE(w.ShowMemory == before);
    EXPECT_EQ(w.ShowMemory[1][1], show[1][1]);
    EXPECT_EQ(readShow(), show);
}

// ---- The console's unsaved show ----------------------------------------------------------------------

struct UnsavedShow : EditorDesk {
    // In programming mode on submaster 2 of page 1, channel 1 set to 200 on its fader and stored.
    void storeOnTheConsole() {
        // Submaster 2 made active, then programming mode entered, the fader moved, Memo clicked
        // and programming mode left; the assertion checks that 200 ended up in channel 1 of
        // submaster 2.
        w.SubMCmd_Click(2);
        w.MemoModeBtn_Click();
        ASSERT_EQ(w.ProgramMode, 1);
        w.BancoA[1]->letValue(55);
        QTest::mouseClick(w.Memo, Qt::LeftButton);
        w.MemoModeBtn_Click();
        ASSERT_EQ(w.ShowMemory[row(1, 2)][1], 200);
    }
};

// The question the console asks when the editor is opened over an unsaved show.
const QString SaveFirst = QStringLiteral("SHOW IS NOT SAVED. SAVE IT BEFORE EDITING THE SUBMASTERS?");

// A submaster stored on the console and not saved: the editor opens only once the show is saved,
// and opening and closing it without edits leaves the console's show as it was.
TEST_F(UnsavedShow, IsSavedBeforeTheEditorOpens) {
    storeOnTheConsole();
    const auto stored = w.ShowMemory;

    // Answering No saves nothing, so the file still holds the fixture's show, and the editor stays
    // closed.
    sim.messageBoxes().enqueueAnswer(MsgResult::No);
    w.Editasub->trigger();
    EXPECT_EQ(boxTexts(sim), QStringList{SaveFirst});
    EXPECT_TRUE(w.SubEditForm.isNull());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(readShow(), show);

    // Answering Yes saves the console's show first, so both the editor's copy and the file carry
    // the stored 200.
    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    w.Editasub->trigger();
    ed = w.SubEditForm;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->EditMemory[row(1, 2)][1], 200);
    EXPECT_EQ(readShow()[row(1, 2)][1], 200);
    ed->Chiudi_Click();
    // Closing without edits leaves the console's show as it stood before the editor opened.
    EXPECT_TRUE(w.ShowMemory == stored);

    // Saved now: the editor opens at once.
    sim.messageBoxes().clear();
    // Once the show is saved, no question is asked before opening.
    open();
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    ed->Chiudi_Click();
}

// Closing without a save in the editor reads nothing: the console keeps its show exactly,
// even when the file changed meanwhile.
TEST_F(UnsavedShow, ClosingWithoutASaveKeepsTheConsoleShow) {
    const auto before = w.ShowMemory;
    open();
    SubEdit::Table other = show;
    other[1][1] = 1;
    // The file changes under the open editor, but closing without a save in the editor does not
    // read it.
    writeShow(other);
    ed->Chiudi_Click();
    EXPECT_TRUE(w.ShowMemory == before);
}

// After a delete (the show "not saved") saving means Save As: cancelled, or failing, the editor
// stays closed; saved under a new name, it opens on that show.
TEST_F(UnsavedShow, SaveAsCancelledOrFailingKeepsTheEditorClosed) {
    // Both flags set make saving go through the Save As dialog.
    w.ShowUnsaved = 1;
    w.ShowDiffersFromFile = 1;
    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    sim.fileDialogs().enqueueCancel();
    w.Editasub->trigger();
    EXPECT_TRUE(w.SubEditForm.isNull());
    // Cancelling the dialog leaves the editor closed; exactly one file dialog was requested.
    EXPECT_EQ(sim.fileDialogs().requests().size(), 1u);

    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    sim.fileDialogs().enqueueChoice(QStringLiteral("big"));
    {
        // The size limit holds only inside this block, so the next save is not affected.
        FileSizeLimit limit(4096);
        w.Editasub->trigger();
    }
    EXPECT_EQ(boxTexts(sim).last(), QStringLiteral("Error: Device I/O error: File too large"));
    EXPECT_TRUE(w.SubEditForm.isNull());
    EXPECT_TRUE(w.isEnabled());

    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    sim.fileDialogs().enqueueChoice(QStringLiteral("other"));
    w.Editasub->trigger();
    ed = w.SubEditForm;
    ASSERT_NE(ed, nullptr);
    // The chosen name "other" is saved as "other.lvx", and the editor opens on that show.
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("Edit other.lvx"));
    ed->Chiudi_Click();
}

// The editor's unsaved changes count as the show's: leaving the program asks first.
TEST_F(UnsavedShow, LeavingWithUnsavedEditsInTheEditorAsks) {
    open();
    ed->All_Click();
    sim.messageBoxes().enqueueAnswer(MsgResult::No);
    // With unsaved edits in the editor, closing the main window asks; answering No refuses the
    // close, requests no end of the program, and keeps the editor.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(boxTexts(sim),
              QStringList{QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE Lumivor?")});
    EXPECT_FALSE(sim.program().endRequested());
    EXPECT_FALSE(w.SubEditForm.isNull());
}

TEST_F(EditorDesk, TheCloseBoxAsksTheSameAndNoKeepsTheWindow) {
    open();
    QPointer<SubEdit> window = ed;
    ed->All_Click();
    sim.messageBoxes().enqueueAnswer(MsgResult::No);
    // The window's close box asks the same question as the close key; No refuses the close and
    // leaves the console disabled.
    EXPECT_FALSE(ed->close());
    EXPECT_TRUE(ed->isVisible());
    EXPECT_FALSE(w.isEnabled());

    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(ed->close());
    // Both answers took a message box: two in all.
    EXPECT_EQ(sim.messageBoxes().shown().size(), 2u);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.SubEditForm.isNull());
    // SubEditForm is already null after the close, but the window object goes away only once the
    // deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(EditorDesk, AFailedSaveIsReportedAndLeavesTheCopyUnsaved) {
    open();
    ed->All_Click();
    // A folder where the show file belongs cannot be replaced by a file.
    QFile::remove(QString::fromLatin1(Title));
    ASSERT_TRUE(QDir().mkdir(QString::fromLatin1(Title)));
    ed->Salva_Click();
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    EXPECT_TRUE(sim.messageBoxes().shown()[0].request.text.startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(ed->EditModified, 1);
    EXPECT_EQ(colour(5), Green);
}

TEST_F(EditorDesk, ClosingReleasesAndRecallsTheActiveSubmasterWithTheReadLevels) {
    ASSERT_EQ(w.SinglePresetMode, 1);
    w.SubMCmd_Click(5);
    ASSERT_EQ(w.ActiveSubM, 5);
    // Submaster 5 of page 1 drives channel 3 at its stored level, (5*7+3)%256 = 38.
    ASSERT_EQ(w.OutputLevels[3], show[5][3]);
    w.Tempor->letValue(7);
    open();
    pick(ed->Combo2, 5);
    type(3, QStringLiteral("200"));
    tick();
    ed->Salva_Click();
    ed->Chiudi_Click();
    // Closing releases and recalls the recorded submaster 5, so channel 3 now puts out the 200
    // read from the saved file, the Tempor fader keeps its 7, and no busy lock remains.
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(w.SubOn[5], 1);
    EXPECT_EQ(w.OutputLevels[3], 200);
    EXPECT_EQ(w.Tempor->Value(), 7);
    EXPECT_EQ(w.BusyLock, 0);
}

} // namespace
