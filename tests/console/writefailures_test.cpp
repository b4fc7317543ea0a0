// Every system call of a file save failing in turn, for each place that saves one of the
// console's four files: what the operator is told, the previous file kept byte for byte, no
// temporary file left, nothing taken as saved; and a save that succeeds is on the disk,
// its folder included, before it is reported done.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "editor/subeditor.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"
#include "tests/support/printers.h"
#include "tests/support/writefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using Call = WriterCalls::Call;
using Result = WriterCalls::Result;

// A started console in its own working folder, holding a previous version of each file.
struct Bench {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();
    Lumivor& w = *console;
    std::map<QString, QByteArray> previous;

    // Form_Load runs before the files are written and the boxes and caption are cleared after, so
    // only what the save itself shows is checked.
    Bench() {
        w.Form_Load();
        // One header line, then one line for each k from 2 to 9; k = 2 gives "2,1,2,24,1", so nine
        // lines in all.
        QByteArray chases = "2,3,4,5,6\r\n";
        for (int k = 2; k <= 9; ++k)
            chases += QByteArray::number(k) + ",1," + QByteArray::number(k) + ",24,1\r\n";
        // The editor opens only on a whole show.
        const QByteArray show = ("1," + QByteArray("0,").repeated(64) + "0\r\n").repeated(576);
        const std::map<QString, QByteArray> files = {
            {"MemoFile", "\"gala.lvx\",6,2,50,20,50,8,0,3,1,2,1,0\r\n"},
            {"Chasefile", chases},
            {"ChaseAudioFile", "3\r\n"},
            {"gala.lvx", show},
        };
        for (const auto& [name, bytes] : files) {
            // Owner read and write plus group read, so the test can tell whether a save keeps the
            // permissions it found.
            writeBytes(name, bytes);
            QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        }
        sim.messageBoxes().clear();
        w.Label4[0]->setCaption(QString());
    }
    // The texts of the message boxes shown, one after the other.
    std::string boxes() {
        // Texts are joined with " | ", so no box at all gives "", which is what the savers compare
        // against.
        QStringList texts;
        for (const auto& shown : sim.messageBoxes().shown())
            texts << shown.request.text;
        return texts.join(QStringLiteral(" | ")).toStdString();
    }
    // Hidden files are listed too, so a dot-named leftover also changes the listing; sorting by
    // name keeps two listings comparable as strings.
    QStringList folder() const { return QDir::current().entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // The console plays what the show file holds.
    void expectShowAsFiled() const {
        // The filed values are row-major: row r, column c sits at (r-1)*ShowMemoryColumns + c-1,
        // so row 2, column 1 is at index ShowMemoryColumns; ShowMemory is indexed from 1.
        const std::vector<std::int16_t> filed = Lumivor::ReadShowValues(QStringLiteral("gala.lvx"));
        ASSERT_EQ(filed.size(), std::size_t(ShowStoredRows * ShowMemoryColumns));
        for (int row = 1; row <= ShowStoredRows; ++row)
            for (int col = 1; col <= ShowMemoryColumns; ++col)
                ASSERT_EQ(w.ShowMemory[row][col], filed[std::size_t((row - 1) * ShowMemoryColumns + col - 1)])
                    << row << "," << col;
    }
};

// A place that saves a file, and what the operator sees of the save.
struct Saver {
    const char* name; // of its test
    const char* file;
    // Passed to WriterCalls as the commit the fault is injected in; for example, the menu item's
    // first commit writes MemoFile and its second writes Chasefile.
    int commit; // the save's commit that writes the file
    // Runs before the previous files are read, so anything prepare writes counts as the previous
    // version.
    void (*prepare)(Bench&);
    void (*save)(Bench&);
    void (*failed)(Bench&, const QString& description);
    void (*saved)(Bench&);
};

const Saver savers[] = {
    {"SettingsByAMenuItem", "MemoFile", 1, [](Bench&) {}, [](Bench& b) { b.w.Valori255->trigger(); },
     [](Bench& b, const QString&) {
         // Silently, and the chase file is not written either.
         EXPECT_EQ(b.boxes(), "");
         EXPECT_EQ(b.w.Label4[0]->Caption(), QString());
         // When the first commit fails, the second commit never changes Chasefile.
         EXPECT_EQ(readBytes("Chasefile"), b.previous["Chasefile"]);
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_NE(readBytes("Chasefile"), b.previous["Chasefile"]);
     }},
    {"ChaseFileByAMenuItem", "Chasefile", 2, [](Bench&) {}, [](Bench& b) { b.w.Valori255->trigger(); },
     [](Bench& b, const QString&) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_EQ(b.w.Label4[0]->Caption(), QStringLiteral("err"));
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_NE(b.w.Label4[0]->Caption(), QStringLiteral("err"));
     }},
    {"AudioChaseFileByAChaseStop", "ChaseAudioFile", 2,
     [](Bench& b) { QTest::mouseClick(b.w.ChaseBtn[2], Qt::LeftButton); },
     [](Bench& b) {
         // The click in prepare started the chase; this second click stops it, and stopping is
         // what saves the audio chase file.
         QTest::mouseClick(b.w.ChaseBtn[2], Qt::LeftButton);
         ASSERT_EQ(b.w.ChaseState, 0);
     },
     [](Bench& b, const QString&) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_NE(b.w.Label4[0]->Caption(), QStringLiteral("err"));
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_NE(b.w.Label4[0]->Caption(), QStringLiteral("err"));
     }},
    {"ShowBySaveShow", "gala.lvx", 1,
     [](Bench& b) {
         b.w.Label2[50]->setCaption(QStringLiteral("gala.lvx"));
         // A changed cell plus the differs flag gives Save new bytes to write, which the test
         // requires in its no-fault run.
         b.w.ShowMemory[1][1] = 200;
         b.w.ShowDiffersFromFile = 1;
     },
     [](Bench& b) { b.w.SaveFile->trigger(); },
     [](Bench& b, const QString& description) {
         EXPECT_EQ(b.boxes(), "Error: " + description.toStdString());
         EXPECT_TRUE(b.w.ShowNotSaved());
         EXPECT_EQ(readBytes("MemoFile"), b.previous["MemoFile"]);
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_FALSE(b.w.ShowNotSaved());
     }},
    {"ShowBySaveShowAs", "gala.lvx", 1,
     [](Bench& b) {
         b.w.ShowMemory[1][1] = 200;
         b.w.ShowUnsaved = 1;
         // The dialog's answer is the same gala.lvx in the working folder, so Save As replaces an
         // existing file.
         b.sim.fileDialogs().enqueueChoice(
             QDir(b.sim.workDir()).absoluteFilePath(QStringLiteral("gala.lvx")));
     },
     [](Bench& b) { b.w.SaveFileAs->trigger(); },
     [](Bench& b, const QString& description) {
         EXPECT_EQ(b.boxes(), "Error: " + description.toStdString());
         EXPECT_EQ(b.w.Label2[50]->Caption(), QStringLiteral("none"));
         EXPECT_EQ(b.w.ShowUnsaved, 1);
         EXPECT_EQ(readBytes("MemoFile"), b.previous["MemoFile"]);
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_EQ(b.w.Label2[50]->Caption(), QStringLiteral("gala.lvx"));
         EXPECT_EQ(b.w.ShowUnsaved, 0);
     }},
    {"ShowByTheEditorsSaveKey", "gala.lvx", 1,
     [](Bench& b) {
         b.w.Label2[50]->setCaption(QStringLiteral("gala.lvx"));
         b.w.ShowPath = QStringLiteral("gala.lvx");
         // The show is loaded from the file first, because the editor opens only on a whole show.
         b.w.LoadShowFile();
         b.w.Editasub->trigger();
         ASSERT_FALSE(b.w.SubEditForm.isNull());
         // Pressing All marks the editor modified, so Salva has something to save.
         QTest::mouseClick(b.w.SubEditForm->All, Qt::LeftButton);
         ASSERT_EQ(b.w.SubEditForm->EditModified, 1);
     },
     [](Bench& b) { QTest::mouseClick(b.w.SubEditForm->Salva, Qt::LeftButton); },
     [](Bench& b, const QString& description) {
         EXPECT_EQ(b.boxes(), "Error: " + description.toStdString());
         EXPECT_EQ(b.w.SubEditForm->EditModified, 1);
         // Closed without saving: the console goes on with what the file holds.
         b.sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
         QTest::mouseClick(b.w.SubEditForm->Chiudi, Qt::LeftButton);
         EXPECT_TRUE(b.w.SubEditForm.isNull());
         b.expectShowAsFiled();
     },
     [](Bench& b) {
         EXPECT_EQ(b.boxes(), "");
         EXPECT_EQ(b.w.SubEditForm->EditModified, 0);
         QTest::mouseClick(b.w.SubEditForm->Chiudi, Qt::LeftButton);
         b.expectShowAsFiled();
     }},
};

enum class Filed { Previous, New };

struct Fault {
    const char* name;
    std::optional<WriterCalls::Fault> fault; // in the commit of the file
    // An empty description selects the saved check, a non-empty one the failed check with this
    // text.
    QString description;                     // empty: the save succeeds
    // Previous: the old bytes are kept; New: the bytes of the fault-free run.
    Filed filed;                             // what the file holds afterwards
};

const QString AccessDenied = QStringLiteral("Path/File access error: Permission denied");
const QString DeviceError = QStringLiteral("Device I/O error: Input/output error");

// The fault-free entry must stay first: it fills the written bytes that every later Filed::New
// entry compares against.
const Fault faults[] = {
    {"none", std::nullopt, {}, Filed::New},
    {"folder cannot be opened", WriterCalls::Fault{Call::OpenFolder, Result::Fails, EACCES}, AccessDenied,
     Filed::Previous},
    {"temporary file cannot be created", WriterCalls::Fault{Call::OpenTemp, Result::Fails, EACCES},
     AccessDenied, Filed::Previous},
    {"no room for a new file", WriterCalls::Fault{Call::OpenTemp, Result::Fails, ENOSPC},
     QStringLiteral("Disk full"), Filed::Previous},
    {"temporary name taken", WriterCalls::Fault{Call::OpenTemp, Result::Fails, EEXIST}, {}, Filed::New},
    {"write finds the disk full", WriterCalls::Fault{Call::Write, Result::Fails, ENOSPC},
     QStringLiteral("Disk full"), Filed::Previous},
    {"write fails", WriterCalls::Fault{Call::Write, Result::Fails, EIO}, DeviceError, Filed::Previous},
    {"write writes nothing", WriterCalls::Fault{Call::Write, Result::WritesNone}, DeviceError,
     Filed::Previous},
    {"write interrupted", WriterCalls::Fault{Call::Write, Result::Fails, EINTR}, {}, Filed::New},
    {"every write short", WriterCalls::Fault{Call::Write, Result::Short}, {}, Filed::New},
    {"permissions cannot be kept", WriterCalls::Fault{Call::Fchmod, Result::Fails, EPERM},
     QStringLiteral("Path/File access error: Operation not permitted"), Filed::Previous},
    {"data sync fails", WriterCalls::Fault{Call::Fdatasync, Result::Fails, EIO}, DeviceError,
     Filed::Previous},
    {"close fails", WriterCalls::Fault{Call::CloseTemp, Result::Fails, EIO}, DeviceError, Filed::Previous},
    {"rename fails", WriterCalls::Fault{Call::Rename, Result::Fails, EACCES}, AccessDenied, Filed::Previous},
    // The file is in place, but a power cut may still take it back: not saved.
    {"folder sync fails", WriterCalls::Fault{Call::FsyncFolder, Result::Fails, EIO}, DeviceError, Filed::New},
    // The folder was synced; nothing of it is pending.
    {"folder close fails", WriterCalls::Fault{Call::CloseFolder, Result::Fails, EIO}, {}, Filed::New},
};

// Lets gtest print a Saver parameter by its name instead of its raw bytes.
void PrintTo(const Saver& s, std::ostream* os) {
    *os << s.name;
}

struct WriteFailures : ::testing::TestWithParam<Saver> {};

TEST_P(WriteFailures, EachCallFailsInTurn) {
    const Saver& s = GetParam();
    QByteArray written; // what the save writes when nothing fails
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        // A fresh Bench for each fault, so every case starts from the same files and the same
        // console state.
        Bench b;
        s.prepare(b);
        for (const QString& name : b.folder())
            b.previous[name] = readBytes(name);
        const std::string before = b.folder().join(QLatin1Char(' ')).toStdString();
        const QFile::Permissions permissions = QFile::permissions(s.file);
        {
            // The table is const, so the fault is copied before this saver's commit is set on it.
            std::optional<WriterCalls::Fault> fault = f.fault;
            if (fault) fault->commit = s.commit;
            // The recorder lives only in this block, so it is gone before the files are read back.
            WriterCalls calls(fault);
            s.save(b);
            // The call sequence and paths are checked only in the fault-free run.
            if (!f.fault) {
                // Synced before it replaces the previous file; its folder synced after.
                EXPECT_EQ(calls.calls(s.commit),
                          (std::vector<Call>{Call::OpenFolder, Call::OpenTemp, Call::Write, Call::Fchmod,
                                             Call::Fdatasync, Call::CloseTemp, Call::Rename,
                                             Call::FsyncFolder, Call::CloseFolder}));
                // Compared through canonical paths, so a relative or linked form of the working
                // folder still matches.
                EXPECT_EQ(
                    QFileInfo(QFile::decodeName(calls.path(s.commit, Call::OpenFolder))).canonicalFilePath(),
                    QDir::current().canonicalPath());
                // The rename's target must be the saved file itself, not some other name in the
                // folder.
                EXPECT_EQ(QFileInfo(QFile::decodeName(calls.path(s.commit, Call::Rename))).absoluteFilePath(),
                          QFileInfo(s.file).absoluteFilePath());
            }
        }
        if (!f.fault) {
            written = readBytes(s.file);
            // The new bytes must differ from the old ones, or Filed::New and Filed::Previous could
            // not be told apart.
            ASSERT_NE(written, b.previous[s.file]);
        }
        // For example, a failed rename must leave the old bytes, while a failed folder sync leaves
        // the new ones.
        EXPECT_EQ(readBytes(s.file), f.filed == Filed::New ? written : b.previous[s.file]);
        // Checked after faults too: a failed save must not change the file's permissions either.
        EXPECT_EQ(QFile::permissions(s.file), permissions);
        EXPECT_EQ(b.folder().join(QLatin1Char(' ')).toStdString(), before); // no temporary file left
        if (f.description.isEmpty())
            s.saved(b);
        else
            s.failed(b, f.description);
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, WriteFailures, ::testing::ValuesIn(savers),
                         [](const ::testing::TestParamInfo<Saver>& info) {
                             // Each saver name becomes a test name, so it may use only letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
