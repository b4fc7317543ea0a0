/*
 * Tests the platform's dialog services: the simulated message boxes and file dialogs, which answer
 * from a script queued on a SimulatedServices and record each request; the parser for
 * bar-separated file filters; the production Qt file dialog, driven offscreen by a timer; and how
 * a SimulatedServices installs itself for its lifetime. Each test builds its own
 * SimulatedServices, which becomes the current services() and moves the current directory into a
 * temporary work folder, so the dialogs and paths of one test do not reach another. The
 * file-dialog tests write real files under workDir() because the must-exist flags are checked
 * against the disk.
 */
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "platform/services.h"
#include "platform/simulatedservices.h"

#include "tests/support/application.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace platform;

namespace {

TEST(SimulatedMessageBoxesTest, AnswersFromTheScriptAndRecordsEveryBox) {
    SimulatedServices sim;
    auto& boxes = sim.messageBoxes();
    // Only one answer is queued, so only the first of the four boxes below is answered by the
    // script.
    boxes.enqueueAnswer(MsgResult::Yes);

    EXPECT_EQ(MsgBox("DO YOU REALLY WANT TO RESET Lumivor?", MsgButtons::YesNo, MsgIcon::Exclamation,
                     MsgDefault::Second),
              MsgResult::Yes);
    // Script empty: each box takes its default button.
    EXPECT_EQ(MsgBox("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE Lumivor?", MsgButtons::YesNo,
                     MsgIcon::Exclamation, MsgDefault::Second),
              MsgResult::No);
    // Called with only its text, the box is an OK box, and with an empty script it returns OK.
    EXPECT_EQ(MsgBox("Open failed!"), MsgResult::OK);
    // MsgDefault::Third on an AbortRetryIgnore box picks its third button, Ignore.
    EXPECT_EQ(MsgBox("text", MsgButtons::AbortRetryIgnore, MsgIcon::None, MsgDefault::Third, "Error"),
              MsgResult::Ignore);

    // Every box is recorded in the order shown, whether scripted or not, together with the answer
    // it got.
    ASSERT_EQ(boxes.shown().size(), 4u);
    const auto& first = boxes.shown()[0].request;
    EXPECT_EQ(first.text, "DO YOU REALLY WANT TO RESET Lumivor?");
    EXPECT_EQ(first.buttons, MsgButtons::YesNo);
    EXPECT_EQ(first.icon, MsgIcon::Exclamation);
    EXPECT_EQ(first.defaultButton, MsgDefault::Second);
    EXPECT_EQ(first.title, "Lumivor") << "an empty title becomes the program's name";
    EXPECT_EQ(boxes.shown()[2].request.icon, MsgIcon::None);
    EXPECT_EQ(boxes.shown()[3].request.title, "Error");
    EXPECT_EQ(boxes.shown()[1].answer, MsgResult::No);
}

TEST(SimulatedMessageBoxesTest, DefaultAnswerAppliesWhereTheBoxOffersIt) {
    SimulatedServices sim;
    // A default answer replaces a box's own default only where that button exists: the YesNo box
    // returns Yes, while the OK box still returns OK.
    sim.messageBoxes().setDefaultAnswer(MsgResult::Yes);
    EXPECT_EQ(MsgBox("Q?", MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second), MsgResult::Yes);
    EXPECT_EQ(MsgBox("Closed 1"), MsgResult::OK);
}

TEST(SimulatedMessageBoxesTest, AnswerTheBoxDoesNotOfferIsATestMistake) {
    SimulatedServices sim;
    // Unlike the default answer, a queued answer that the box cannot give throws instead of being
    // skipped.
    sim.messageBoxes().enqueueAnswer(MsgResult::Yes);
    EXPECT_THROW(MsgBox("Open failed!"), std::logic_error);
}

TEST(FileFilterTest, SplitsAtBarsAndColons) {
    using Pairs = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(parseFileFilter("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*"),
              (Pairs{{"Lumivor Show File (*.lvx)", "*.lvx"}, {"All Files (*.*)", "*.*"}}));
    // Expected: the colon splits the description from ' lvx', with the leading space kept, and the
    // whole filter yields only that one pair.
    EXPECT_EQ(parseFileFilter("Shows: lvx|*.lvx"), (Pairs{{"Shows", " lvx"}}));
    // A trailing bar adds no empty pair, and patterns joined by semicolons stay one pattern.
    EXPECT_EQ(parseFileFilter("Text|*.txt;*.csv|"), (Pairs{{"Text", "*.txt;*.csv"}}));
    // An empty filter gives no pairs at all.
    EXPECT_TRUE(parseFileFilter("").empty());
}

TEST(SimulatedFileDialogsTest, ChosenFileMovesTheCurrentDirectory) {
    SimulatedServices sim;
    // The file has to exist on disk, because the open request below sets FileMustExist.
    ASSERT_TRUE(QDir(sim.workDir()).mkpath("Shows"));
    QFile show(sim.workDir() + "/Shows/gala.lvx");
    ASSERT_TRUE(show.open(QIODevice::WriteOnly));
    show.close();

    // There are two scripted answers, a choice for the first dialog and a cancel for the second;
    // the third dialog finds the script empty.
    sim.fileDialogs().enqueueChoice("Shows/gala.lvx");
    sim.fileDialogs().enqueueCancel();
    FileDialogRequest request;
    request.title = "Load Show";
    request.filter = "Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*";
    request.flags = FileDialogFlag::FileMustExist | FileDialogFlag::PathMustExist;

    const FileDialogResult chosen = getOpenFileName(request);
    EXPECT_TRUE(chosen.accepted);
    // The choice is given relative to the work directory but comes back absolute; the paths are
    // compared by canonical form so that different spellings of the same folder do not count.
    EXPECT_EQ(QFileInfo(chosen.filePath).canonicalFilePath(), QFileInfo(show).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(chosen.filePath).isAbsolute());
    // fileTitle is the file's name without its folder.
    EXPECT_EQ(chosen.fileTitle, "gala.lvx");
    // Accepting a file moves the current directory to that file's folder.
    EXPECT_EQ(QFileInfo(currentDirectory()).canonicalFilePath(),
              QFileInfo(sim.workDir() + "/Shows").canonicalFilePath());

    // Cancel (scripted, then by an empty script) leaves the directory where it is.
    EXPECT_FALSE(getSaveFileName(request).accepted);
    EXPECT_FALSE(getOpenFileName(request).accepted);
    EXPECT_EQ(QFileInfo(currentDirectory()).canonicalFilePath(),
              QFileInfo(sim.workDir() + "/Shows").canonicalFilePath());

    // All three requests are recorded, including the one the empty script cancelled.
    ASSERT_EQ(sim.fileDialogs().requests().size(), 3u);
    EXPECT_EQ(sim.fileDialogs().requests()[0].kind, FileDialogKind::Open);
    EXPECT_EQ(sim.fileDialogs().requests()[1].kind, FileDialogKind::Save);
    EXPECT_EQ(sim.fileDialogs().requests()[0].title, "Load Show");
    // The flags are kept as their combined raw value.
    EXPECT_EQ(sim.fileDialogs().requests()[0].flags, 0x1800u);
}

TEST(SimulatedFileDialogsTest, OpenDialogRefusesAMissingFileWhenItMustExist) {
    SimulatedServices sim;
    // With FileMustExist set, a scripted choice that names a file absent from the work directory
    // is a test mistake, so the dialog throws instead of returning it.
    sim.fileDialogs().enqueueChoice("missing.lvx");
    FileDialogRequest request;
    request.flags = FileDialogFlag::FileMustExist;
    EXPECT_THROW(getOpenFileName(request), std::logic_error);
}

// The real Qt dialog, offscreen: the file list under each filter of the console's show filter.
struct ProductionFileDialogTest : ::testing::Test {
    static void SetUpTestSuite() {
        // This runs once before the suite's tests, since the application must exist before any
        // widget is created.
        ensureApplication();
        // Qt's own dialog, whatever platform theme the machine sets.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Each test gets a fresh temporary work directory for the dialog to list.
    SimulatedServices sim;

    // The names the dialog lists, once `done` holds for them (the folder is read in the
    // background) or after five seconds.
    static QStringList listedWhen(QFileDialog* dialog, const std::function<bool(const QStringList&)>& done) {
        // The dialog's file list is found by its object name; if it is not found, the returned
        // names stay empty.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        // Reads the rows under the view's root index, the folder being shown, and sorts them so
        // that the check ignores the dialog's own order.
        auto read = [&] {
            names.clear();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                names << view->model()->index(r, 0, root).data().toString();
            names.sort();
            return done(names);
        };
        // qWaitFor keeps calling read until it returns true or times out; after a timeout, one
        // more read makes the returned list the state at that moment.
        if (view && !QTest::qWaitFor(read)) read();
        return names;
    }
};

// "All Files (*.*)" lists every file, also one without a dot such as "none", which a quick
// save writes and which can then be picked; the show filter lists only the shows.
TEST_F(ProductionFileDialogTest, AllFilesListsEveryFileAndTheShowFilterOnlyShows) {
    // 'none' has no dot; the test checks that '*.*' still lists it.
    for (const char* name : {"none", "gala.lvx", "notes.txt"}) {
        QFile f(QDir(sim.workDir()).absoluteFilePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogRequest request;
    request.title = QStringLiteral("Load Lumivor Show File");
    request.filter = QStringLiteral("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*");
    // filterIndex counts from 1, so 2 is the 'All Files' filter the dialog must open with; the
    // result reports it back.
    request.filterIndex = 2;
    request.initialDir = sim.workDir();
    request.flags = FileDialogFlag::FileMustExist | FileDialogFlag::PathMustExist;

    QStringList allFiles, showFiles, offered;
    // run() blocks inside the dialog's own event loop, so the operator's actions come from this
    // timer, which fires every 10 ms until a visible file dialog appears.
    QTimer operatorAtTheDialog;
    operatorAtTheDialog.setInterval(10);
    QObject::connect(&operatorAtTheDialog, &QTimer::timeout, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
        if (!dialog) return;
        // The timer is stopped first so that the handler runs only once, because listedWhen below
        // spins the event loop and could fire it again.
        operatorAtTheDialog.stop();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                offered << types->itemText(i);
        const QStringList every{"gala.lvx", "none", "notes.txt"}, shows{"gala.lvx"};
        // Because the dialog opens on filter 2, the first listing must show all three files.
        allFiles = listedWhen(dialog, [&](const QStringList& names) { return names == every; });
        // The test switches to the show filter and then back, so the file is picked under 'All
        // Files' and the result reports filter 2.
        dialog->selectNameFilter(dialog->nameFilters().at(0));
        showFiles = listedWhen(dialog, [&](const QStringList& names) { return names == shows; });
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        // Waits for the full list again before clicking, so that the row for 'none' is present.
        listedWhen(dialog, [&](const QStringList& names) { return names == every; });
        // Picked in the list with the mouse, as the operator does.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            const QModelIndex item = view->model()->index(r, 0, root);
            if (item.data().toString() == QLatin1String("none"))
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        }
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) dialog->reject(); // never left open, whatever happened above
    });
    operatorAtTheDialog.start();
    // Blocks until the timer's handler has accepted or rejected the dialog.
    const FileDialogResult result = productionFileDialogs().run(request);

    // The combo box shows each filter's description, which is the part before its bar.
    EXPECT_EQ(offered, (QStringList{"Lumivor Show File (*.lvx)", "All Files (*.*)"}));
    EXPECT_EQ(allFiles, (QStringList{"gala.lvx", "none", "notes.txt"}));
    EXPECT_EQ(showFiles, QStringList{"gala.lvx"});
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.fileTitle, QStringLiteral("none"));
    EXPECT_EQ(QFileInfo(result.filePath).canonicalFilePath(),
              QFileInfo(QDir(sim.workDir()).absoluteFilePath(QStringLiteral("none"))).canonicalFilePath());
    EXPECT_EQ(result.filterIndex, 2);
}

TEST(SimulatedServicesTest, InstallsForItsLifetimeAndWorksInATemporaryDirectory) {
    // Both values are saved so the end of the test can check they are restored.
    const QString before = QDir::currentPath();
    Services* production = &services();
    QString workDir;
    {
        SimulatedServices sim;
        workDir = sim.workDir();
        EXPECT_EQ(&services().clock(), &sim.clock());
        EXPECT_EQ(&services().messageBoxes(), &sim.messageBoxes());
        // On construction it moves the current directory into its work directory.
        EXPECT_EQ(QFileInfo(currentDirectory()).canonicalFilePath(), QFileInfo(workDir).canonicalFilePath());
        {
            // A nested instance takes over until it goes out of scope, and then the outer one is
            // current again, like a stack.
            SimulatedServices inner;
            EXPECT_EQ(&services().clock(), &inner.clock());
        }
        EXPECT_EQ(&services().clock(), &sim.clock());
        // A directory that does not exist is refused.
        EXPECT_FALSE(setCurrentDirectory(workDir + "/does-not-exist"));
    }
    // After destruction, the production services and the starting directory are back, and the work
    // directory has been deleted.
    EXPECT_EQ(&services(), production);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(QFileInfo::exists(workDir)) << "the temporary directory is removed";
}

} // namespace
