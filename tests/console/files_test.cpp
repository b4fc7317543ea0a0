// The record format and the console's four text files, byte for byte, with the
// readers' fallbacks; the open and save dialogs.

#include "console/dialogs.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/records.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"
#include "tests/support/printers.h"
#include "tests/support/writefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Builds the chase file the tests expect for the default chases: nine lines, line k being
// "k,1,k,24,1", which is the order setDefaultChases fills (begin page, begin sub, end page, end
// sub, rate). Each line with a one-digit k is 12 bytes, e.g. "3,1,3,24,1\r\n", which lets other
// tests cut lines off with mid(12).
QByteArray defaultChaseFile() {
    QByteArray b;
    for (int k = 1; k <= 9; ++k)
        b += QByteArray::number(k) + ",1," + QByteArray::number(k) + ",24,1\r\n";
    return b;
}

// ---- The record format -------------------------------------------------------------------------

TEST(Records, WriterSeparatesByCommasAndEndsLinesWithCrLf) {
    records::Writer w;
    w.string(QStringLiteral("Gala, act 1.lvx"));
    w.integer(-5);
    w.integer(0);
    w.endLine();
    w.integer(32767);
    w.endLine();
    // The comma inside the quoted title is kept as text, and after endLine the next value starts
    // with no separator, so commas only join values of one line.
    EXPECT_EQ(w.bytes(), QByteArray("\"Gala, act 1.lvx\",-5,0\r\n32767\r\n"));
}

TEST(Records, ReaderTakesValuesInSequenceWhateverTheLineBreaks) {
    // Values spread over lines, lone LF and CR, spaces before values, a quoted comma,
    // text after a closing quote, and anything after the last value needed.
    records::Reader r(QByteArray("\"a, b\"x,  1\n2\r3\r\n\r\n -4,\"\xe9\",7,trailing junk"));
    // The closing quote ends the string; the stray "x" after it is skipped up to the next comma
    // rather than failing the read.
    EXPECT_EQ(r.string(), QStringLiteral("a, b"));
    // Leading spaces are skipped, and the values' line breaks play no part: 1, 2 and 3 are split
    // by a comma, a lone LF and a lone CR.
    EXPECT_EQ(r.integer(0, 255), 1);
    EXPECT_EQ(r.integer(0, 255), 2);
    EXPECT_EQ(r.integer(0, 255), 3);
    // The empty line between CR LF pairs yields no value, so -4 is the next one read.
    EXPECT_EQ(r.int16(), -4);
    // The byte 0xE9 inside quotes is decoded as Latin-1, one byte per character, giving U+00E9.
    EXPECT_EQ(r.string(), QString(QChar(0xe9))); // Latin-1
    // Reading stops after the 7, so the text after it is never parsed and raises nothing.
    EXPECT_EQ(r.byte(), 7);
}

TEST(Records, ReaderFailures) {
    struct Case {
        QByteArray text;
        // The inclusive range handed to integer(); the out-of-range cases sit one step past either
        // end, e.g. 256 and -1 for 0..255, 32768 for the 16-bit range.
        long long min, max;
        int number;
    };
    // A number too long even for a 64-bit value counts as Overflow, not TypeMismatch, while "1.5"
    // and an empty value before a comma count as TypeMismatch.
    const Case cases[] = {
        {"", 0, 255, records::InputPastEnd},
        {"1,", 0, 255, records::Overflow}, // 1 read first below
        {"256", 0, 255, records::Overflow},
        {"-1", 0, 255, records::Overflow},
        {"32768", -32768, 32767, records::Overflow},
        {"abc", -32768, 32767, records::TypeMismatch},
        {"1.5", -32768, 32767, records::TypeMismatch},
        {",", -32768, 32767, records::TypeMismatch},
        {"99999999999999999999", -32768, 32767, records::Overflow},
    };
    for (const Case& c : cases) {
        records::Reader r(c.text);
        // "1," needs two reads: the 1 succeeds and the read past the trailing comma must throw;
        // for this case only the throw is checked.
        if (c.text == "1,") {
            EXPECT_EQ(r.integer(0, 255), 1);
            EXPECT_THROW(r.integer(0, 255), ConsoleError);
            continue;
        }
        try {
            r.integer(c.min, c.max);
            // Reached only when integer() returned instead of throwing.
            ADD_FAILURE() << c.text.constData();
        } catch (const ConsoleError& e) {
            EXPECT_EQ(e.number(), c.number) << c.text.constData();
        }
    }
}

// ---- The console's files -------------------------------------------------------------------------

struct Files : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    // The three file names are set here, without Form_Load, so every reader and writer uses these
    // relative names; the checks treat them as landing in sim.workDir().
    void SetUp() override {
        console->SettingsFileName = QStringLiteral("MemoFile");
        console->ChaseFileName = QStringLiteral("Chasefile");
        console->AudioChaseFileName = QStringLiteral("ChaseAudioFile");
    }
    // Mirrors defaultChaseFile in memory, so a chase file written from these values can be
    // compared to it byte for byte.
    void setDefaultChases() {
        for (int k = 1; k <= 9; ++k) {
            console->ChaseBeginPage[k] = console->ChaseEndPage[k] = static_cast<std::int16_t>(k);
            console->ChaseBeginSub[k] = 1;
            console->ChaseEndSub[k] = 24;
            console->ChaseRate[k] = 1;
        }
    }
};

// The settings line is the caption in quotes followed by twelve integers; the first ten follow the
// fields set here in order, e.g. Scelta 2, LptNumber 2, then Primo, Secondo and Terzo 50, 20, 50.
TEST_F(Files, SettingsLineAndChaseFileAsWritten) {
    console->Label2[50]->setCaption(QStringLiteral("Gala.lvx"));
    console->Scelta = 2;
    console->LptNumber = 2;
    console->Primo = 50;
    console->Secondo = 20;
    console->Terzo = 50;
    console->ProPortNumb = 8;
    console->ProVariant = 0;
    console->MonitorColour = 3;
    console->Grad = 1;
    console->ModoAudio = 2;
    setDefaultChases();
    console->WriteFile();
    // WriteFile takes the show title from the caption and records it as LastShowFile.
    EXPECT_EQ(console->LastShowFile, QStringLiteral("Gala.lvx"));
    EXPECT_EQ(readBytes("MemoFile"), QByteArray("\"Gala.lvx\",2,2,50,20,50,8,0,3,1,2,1,0\r\n"));
    EXPECT_EQ(readBytes("Chasefile"), defaultChaseFile());
}

TEST_F(Files, EmptyNamesFailAndCreateNoFile) {
    // A failed settings write skips the chase file, although its name is usable.
    console->SettingsFileName.clear();
    console->Label4[0]->setCaption(QString());
    // With no settings name the write fails without a message and without touching the readout,
    // which stays empty.
    console->WriteFile();
    EXPECT_TRUE(console->Label4[0]->Caption().isEmpty());
    console->ChaseFileName.clear();
    // The chase reader with no name reports "err" and falls back to the defaults, e.g. chase 3
    // ends at sub 24 of page 3.
    console->ReadChaseFile();
    // Hidden entries are listed too, so not even a temporary file may be left by either failing
    // call.
    EXPECT_TRUE(QDir(sim.workDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(console->Label4[0]->Caption(), QStringLiteral("err"));
    EXPECT_EQ(console->ChaseEndSub[3], 24);
    EXPECT_EQ(console->ChaseBeginPage[3], 3);
}

TEST_F(Files, ShowFileIs576LinesOf66Values) {
    console->ShowPath = QStringLiteral("show.lvx");
    console->ShowMemory[1][1] = 255;
    // Column 65 holds values up to 900 while the others shown here stay within 0..255; the loader
    // clamps to these ranges, as the next test shows.
    console->ShowMemory[1][65] = 900;
    console->ShowMemory[576][66] = 7;
    console->SaveShowFile();
    const QByteArray bytes = readBytes("show.lvx");
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting on LF alone gives 576 rows plus the empty piece after the final CR LF, and each
    // row keeps its CR.
    ASSERT_EQ(lines.size(), 577); // the last CR LF leaves an empty tail
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QByteArray emptyRow = QByteArray("0,").repeated(65) + "0\r";
    EXPECT_EQ(lines[1], emptyRow);
    // Row 1 is 255, 63 zeros, 900 and the zero of column 66: 66 values.
    EXPECT_EQ(lines[0], "255," + QByteArray("0,").repeated(63) + "900,0\r");
    // Index 575 is row 576, whose last two columns are 0 and 7.
    EXPECT_TRUE(lines[575].endsWith(",0,7\r"));

    // Read back into a console whose memory differs; the work rows stay.
    auto other = std::make_unique<Lumivor>();
    other->ShowPath = console->ShowPath;
    other->ShowMemory[2][2] = 99;
    // Row 581 lies past the 576 rows a show file holds, so loading must leave it alone.
    other->ShowMemory[581][1] = 42;
    other->LoadShowFile();
    for (int row = 1; row <= 576; ++row)
        for (int col = 1; col <= 66; ++col)
            ASSERT_EQ(other->ShowMemory[row][col], console->ShowMemory[row][col]) << row << "," << col;
    EXPECT_EQ(other->ShowMemory[581][1], 42);
}

TEST_F(Files, ShortOrBadShowFileKeepsWhatWasRead) {
    // 100 full lines: rows 1..100 loaded, the rest as before. Out-of-range levels and
    // fade times are clamped; column 66 is carried unchanged.
    QByteArray text;
    for (int r = 1; r <= 100; ++r) {
        // Each row has 66 values: the row number, 63 zeros, 5 in column 65 and -3 in column 66.
        QByteArray row = QByteArray::number(r) + "," + QByteArray("0,").repeated(63) + "5,-3";
        // Too high: 300 is clamped to 255 in column 1 and 1000 to 900 in column 65.
        if (r == 2) row = "300," + QByteArray("0,").repeated(63) + "1000,-3";
        // Too low: -7 and -1 both clamp to 0.
        if (r == 3) row = "-7," + QByteArray("0,").repeated(63) + "-1,-3";
        text += row + "\r\n";
    }
    writeBytes("short.lvx", text);
    console->ShowPath = QStringLiteral("short.lvx");
    console->ShowMemory[101][1] = 11;
    // Row 100 is in the file and gets overwritten; row 101 is not and keeps its 11.
    console->ShowMemory[100][1] = 11;
    console->LoadShowFile();
    EXPECT_EQ(console->ShowMemory[1][1], 1);
    EXPECT_EQ(console->ShowMemory[100][1], 100);
    EXPECT_EQ(console->ShowMemory[101][1], 11);
    EXPECT_EQ(console->ShowMemory[2][1], 255);
    EXPECT_EQ(console->ShowMemory[2][65], 900);
    EXPECT_EQ(console->ShowMemory[3][1], 0);
    EXPECT_EQ(console->ShowMemory[3][65], 0);
    EXPECT_EQ(console->ShowMemory[1][66], -3);

    // A value too large for 16 bits stops the read there.
    writeBytes("bad.lvx", "1,2,70000,4\r\n");
    console->ShowPath = QStringLiteral("bad.lvx");
    console->ShowMemory[1][3] = 33;
    console->ShowMemory[1][4] = 44;
    console->LoadShowFile();
    EXPECT_EQ(console->ShowMemory[1][2], 2);
    EXPECT_EQ(console->ShowMemory[1][3], 33);
    EXPECT_EQ(console->ShowMemory[1][4], 44);
}

// ---- Writes that fail ------------------------------------------------------------------------------

// Each of the four files written while the disk refuses the write: the previous file stays byte for
// byte, no temporary file is left behind, and only the failure its operation reports is seen.
struct FailedWrites : Files {
    struct Case {
        const char* file;
        rlim_t sizeLimit; // a limit below the size of what this operation writes
        void (*write)(Lumivor&);
        bool chaseErr;      // "err" in the readout
        QString shownLimit; // the message box after a file-size limit, after a full disk
        QString shownFull;
    };
    static const std::vector<Case>& cases() {
        // Each limit is below that file's size: the settings line is about 40 bytes against 8, the
        // chase file nine lines against 8, "N\r\n" three bytes against 1, and 576 rows of 66
        // values far past 4096. Built once and shared by both tests.
        static const std::vector<Case> all = {
            // A failed settings write stops silently and the chase file is not written either.
            {"MemoFile", 8, [](Lumivor& w) { w.Valori255->trigger(); }, false, {}, {}},
            {"Chasefile", 8, [](Lumivor& w) { w.WriteChaseFile(); }, true, {}, {}},
            {"ChaseAudioFile", 1, [](Lumivor& w) { w.WriteAudioChaseFile(); }, false, {}, {}},
            {"gala.lvx", 4096, [](Lumivor& w) { w.SaveFile_Click(); }, false,
             QStringLiteral("Error: Device I/O error: File too large"), QStringLiteral("Error: Disk full")},
        };
        return all;
    }
    // What is on disk before each failing write. Each differs from what the console would write:
    // the chase file's first line is replaced ("2,3,4,5,6" in place of the default's first 12
    // bytes), the audio chase holds 3 against ChaseNumb 7, and the show starts 1 against 200.
    const std::map<QString, QByteArray> previous = {
        {"MemoFile", "\"gala.lvx\",6,2,50,20,50,8,0,3,1,2,1,0\r\n"},
        {"Chasefile", "2,3,4,5,6\r\n" + defaultChaseFile().mid(12)},
        {"ChaseAudioFile", "3\r\n"},
        {"gala.lvx", "1,2,3\r\n"},
    };

    void SetUp() override {
        Files::SetUp();
        console->Label2[50]->setCaption(QStringLiteral("gala.lvx"));
        console->ChaseNumb = 7;
        console->ShowMemory[1][1] = 200;
    }
    void writePrevious() {
        for (const auto& [name, bytes] : previous)
            writeBytes(name, bytes);
    }
    // Besides the contents, the folder listing must be exactly these names plus the given extras,
    // hidden ones included, which catches any leftover file from the failed write.
    void expectPreviousFiles(const QStringList& others = {}) {
        QStringList names = others;
        for (const auto& [name, bytes] : previous) {
            EXPECT_EQ(readBytes(name), bytes) << name;
            names << name;
        }
        names.sort();
        EXPECT_EQ(QDir::current().entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    }
    // The readout must read "err" only for the chase case, and an empty expected message means no
    // box at all.
    void expectReported(const Case& c, const QString& message) {
        EXPECT_EQ(console->Label4[0]->Caption(), c.chaseErr ? QStringLiteral("err") : QString());
        const auto& shown = sim.messageBoxes().shown();
        ASSERT_EQ(shown.size(), message.isEmpty() ? 0u : 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].request.text, message);
        }
    }
    // Clears the readout and the shown boxes so each case is judged only on what its own write
    // reported.
    void resetReports() {
        console->Label4[0]->setCaption(QString());
        sim.messageBoxes().clear();
    }
};

TEST_F(FailedWrites, FileSizeLimit) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.file);
        writePrevious();
        resetReports();
        {
            // The limit holds only inside this block, so it is lifted before the checks and before
            // the next case's writePrevious, whose own files are larger than most limits.
            FileSizeLimit limit(c.sizeLimit);
            c.write(*console);
        }
        expectPreviousFiles();
        expectReported(c, c.shownLimit);
    }
}

TEST_F(FailedWrites, FullDisk) {
    // The small filesystem sits in a "disk" folder; where it cannot be mounted the test is
    // skipped, not failed.
    SmallFilesystem disk(QDir(sim.workDir()).absoluteFilePath(QStringLiteral("disk")));
    if (!disk.mounted()) GTEST_SKIP() << "no filesystem can be mounted here";
    // Working inside the mounted disk puts all four relative file names on the filesystem that is
    // about to be filled.
    ASSERT_TRUE(QDir::setCurrent(QDir(sim.workDir()).absoluteFilePath(QStringLiteral("disk"))));
    writePrevious();
    // The previous files are written once, before filling; every case must then leave them as they
    // were, so the next case starts from the same state, with "filler" the only other file.
    ASSERT_TRUE(disk.fill());
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.file);
        resetReports();
        c.write(*console);
        expectPreviousFiles({QStringLiteral("filler")});
        expectReported(c, c.shownFull);
    }
}

// ---- Saves through a link --------------------------------------------------------------------------

// What a symbolic link holds, as it was made.
QByteArray linkText(const QString& path) {
    char text[4096];
    // readlink does not add a terminating NUL, so only the n bytes it returns are kept; on failure
    // (-1) the result is empty.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n < 0 ? QByteArray() : QByteArray(text, n);
}

// The show and the settings reached through symbolic links (the shows kept on another disk, one
// settings file for two installs), saved by Save Show: the file a link names is written where it
// is, created when it is not there yet, with its permissions kept, and its own folder is synced;
// every link stays as it was made. A link that leads nowhere a file can be (a folder that is not
// there, a loop, a folder for a file) fails and changes nothing.
TEST_F(Files, SaveShowThroughLinksWritesWhereTheyPointAndKeepsThem) {
    struct Link {
        const char* name;
        const char* target;
        // When set, the target is the case's own folder, a slash and the target text, instead of
        // the bare relative text.
        bool absolute = false; // the target made absolute, from the case's folder
    };
    struct Case {
        const char* name;
        std::vector<Link> links;           // made in this order
        std::vector<const char*> previous; // files already there
        // Paths are relative to the case's folder; nullptr means the save must fail and create
        // nothing in store.
        const char* show = nullptr;        // where the show lands; none: the save fails
        const char* settings = "MemoFile"; // where the settings land
        // Empty means no message box may appear.
        const char* error = "";            // the failure reported
    };
    const Case cases[] = {
        {"links into another folder",
         {{"gala.lvx", "store/gala.lvx"}, {"MemoFile", "store/MemoFile", true}},
         {"store/gala.lvx", "store/MemoFile"},
         "store/gala.lvx",
         "store/MemoFile"},
        {"a link to a link",
         {{"hop", "store/gala.lvx"}, {"gala.lvx", "hop"}},
         {"store/gala.lvx"},
         "store/gala.lvx"},
        {"links to files not there yet",
         {{"gala.lvx", "store/gala.lvx"}, {"MemoFile", "store/MemoFile"}},
         {},
         "store/gala.lvx",
         "store/MemoFile"},
        {"a link into a folder that is not there",
         {{"gala.lvx", "gone/gala.lvx"}},
         {},
         nullptr,
         nullptr,
         "Error: Path/File access error: No such file or directory"},
        {"a loop of links",
         {{"gala.lvx", "loop"}, {"loop", "gala.lvx"}},
         {},
         nullptr,
         nullptr,
         "Error: Path/File access error: Too many levels of symbolic links"},
        {"a link to a folder",
         {{"gala.lvx", "store"}},
         {},
         nullptr,
         nullptr,
         "Error: Path/File access error: not a file"},
    };
    // Each case runs in its own numbered folder with a store subfolder, and becomes the current
    // directory, so one case's links and files cannot meet another's.
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString here = QDir(sim.workDir()).absoluteFilePath(QString::number(++folder));
        ASSERT_TRUE(QDir().mkpath(here + "/store"));
        ASSERT_TRUE(QDir::setCurrent(here));
        std::map<QString, QFile::Permissions> permissions;
        for (const char* name : c.previous) {
            writeBytes(name, "previous\r\n");
            // Owner read-write plus group read is a mode a plain rewrite would be unlikely to
            // reproduce by chance, so the check further down shows the permissions were carried
            // over.
            QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
            permissions[name] = QFile::permissions(name);
        }
        std::map<QString, QByteArray> links;
        for (const Link& l : c.links) {
            const QByteArray target =
                l.absolute ? QFile::encodeName(here) + "/" + l.target : QByteArray(l.target);
            // symlink takes the target first; a relative target is resolved from the link's own
            // folder, so "store/gala.lvx" means the case folder's store.
            ASSERT_EQ(::symlink(target.constData(), l.name), 0);
            links[l.name] = target;
        }
        sim.messageBoxes().clear();
        console->Label2[50]->setCaption(QStringLiteral("gala.lvx"));
        console->ShowMemory[1][1] = 201;
        // Marks the show as differing from its file, so a successful save clears ShowNotSaved()
        // and a failed one leaves it set.
        console->ShowDiffersFromFile = 1;

        WriterCalls calls;
        console->SaveFile->trigger();

        for (const auto& [name, target] : links)
            EXPECT_EQ(linkText(name), target) << name.toStdString();
        const auto& shown = sim.messageBoxes().shown();
        EXPECT_EQ(shown.empty() ? QString() : shown[0].request.text, QString::fromLatin1(c.error));
        EXPECT_EQ(console->ShowNotSaved(), c.show == nullptr);
        if (c.show) {
            EXPECT_TRUE(readBytes(c.show).startsWith("201,0,"));
            EXPECT_TRUE(readBytes(c.settings).startsWith("\"gala.lvx\","));
            // The show is the save's first file, the settings its second.
            const std::pair<int, const char*> commits[] = {{1, c.show}, {2, c.settings}};
            // The folder opened for the first commit must be the folder holding the real show
            // file, not the folder holding the link, and likewise for the settings in the second
            // commit.
            for (const auto& [commit, file] : commits)
                EXPECT_EQ(QFileInfo(QFile::decodeName(calls.path(commit, WriterCalls::Call::OpenFolder)))
                              .canonicalFilePath(),
                          QFileInfo(file).canonicalPath())
                    << file;
        } else {
            // On failure store stays fully empty, hidden entries included.
            EXPECT_TRUE(QDir("store").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
        for (const auto& [name, before] : permissions)
            EXPECT_EQ(QFile::permissions(name), before) << name.toStdString();
        // Neither the case folder nor store may keep a file matching .lumivor-* after the save,
        // whether it succeeded or failed.
        for (const QString& place : {QStringLiteral("."), QStringLiteral("store")})
            EXPECT_TRUE(
                QDir(place).entryList({QStringLiteral(".lumivor-*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(Files, SettingsReader) {
    struct Case {
        const char* name;
        QByteArray text;
        QString title;
        int scelta, proVariant, grad, modo;
        bool loaded;
    };
    // A bad title gives "none" but the numbers still load. A failed read (too few values, or text
    // where a number belongs) gives the defaults instead, except fields read before the failure,
    // e.g. ProVariant 2 in the 12-value case, while the text case never reaches ProVariant and
    // shows the preset 5.
    const Case cases[] = {
        {"13 values", "\"Gala.lvx\",2,3,60,21,51,9,1,4,2,1,1,0\r\n", "Gala.lvx", 2, 1, 2, 1, true},
        {"spread over lines, more than 13", "\"Gala.lvx\",2\r\n3,60,21\n51,9,1,4\r2,1,1,0,77,88\r\n",
         "Gala.lvx", 2, 1, 2, 1, true},
        {"title with a comma", "\"Gala, act 1.lvx\",2,3,60,21,51,9,1,4,2,1,1,0\r\n", "Gala, act 1.lvx", 2, 1,
         2, 1, true},
        {"title with a folder", "\"../x/Gala.lvx\",2,3,60,21,51,9,1,4,2,1,1,0\r\n", "none", 2, 1, 2, 1, true},
        {"empty title", "\"\",2,3,60,21,51,9,1,4,2,1,1,0\r\n", "none", 2, 1, 2, 1, true},
        // Written back between quotes it would come back as "Gala".
        {"unquoted title with a double quote", "Gala\"2.lvx,2,3,60,21,51,9,1,4,2,1,1,0\r\n", "none", 2, 1, 2,
         1, true},
        {"12 values: the Pro variant read stays", "\"Gala.lvx\",2,3,60,21,51,9,2,4,2,1,1\r\n", "none", 6, 2,
         1, 2, false},
        {"a text for a number", "\"Gala.lvx\",x,3,60,21,51,9,1,4,2,1,1,0\r\n", "none", 6, 5, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("MemoFile", c.text);
        // Presets that the fallback does not produce, so a field the reader never reached
        // (ProVariant 5) and the fallback's LptNumber 2 can both be told apart.
        console->ProVariant = 5;
        console->LptNumber = 0;
        console->LoadSettings();
        EXPECT_EQ(console->LastShowFile, c.title);
        EXPECT_EQ(console->ShowPath, c.title);
        EXPECT_EQ(console->Label2[50]->Caption(), c.title);
        // The caption is coloured LegendOn in every case, "none" included.
        EXPECT_EQ(console->Label2[50]->ForeColor(), QColor(LegendOn));
        EXPECT_EQ(console->Scelta, c.scelta);
        EXPECT_EQ(console->ProVariant, c.proVariant);
        EXPECT_EQ(console->Grad, c.grad);
        EXPECT_EQ(console->ModoAudio, c.modo);
        if (c.loaded) {
            // The loaded values follow the line's order: LptNumber 3, Primo 60, ProPortNumb 9,
            // MonitorColour 4.
            EXPECT_EQ(console->LptNumber, 3);
            EXPECT_EQ(console->Primo, 60);
            EXPECT_EQ(console->ProPortNumb, 9);
            EXPECT_EQ(console->MonitorColour, 4);
        } else {
            EXPECT_EQ(console->LptNumber, 2);
            EXPECT_EQ(console->LptBase, 0x378);
            EXPECT_TRUE(console->Par2->isChecked());
            EXPECT_TRUE(console->Par2B->isChecked());
            EXPECT_FALSE(console->Par1->isChecked());
            EXPECT_EQ(console->Primo, 50);
            EXPECT_EQ(console->Secondo, 20);
            EXPECT_EQ(console->Terzo, 50);
            EXPECT_EQ(console->ProPortNumb, 8);
            EXPECT_EQ(console->MonitorColour, 3);
        }
    }
}

TEST_F(Files, SettingsNamingAShowLoadItAndTheChases) {
    writeBytes("Gala.lvx", "1,2,3\r\n");
    writeBytes("Chasefile", "2,3,4,5,6\r\n" + defaultChaseFile());
    writeBytes("MemoFile", "\"Gala.lvx\",6,0,50,20,50,8,0,3,1,2,1,0\r\n");
    console->LoadSettings();
    // The named show's first row was loaded: the file's third value lands in column 3.
    EXPECT_EQ(console->ShowMemory[1][3], 3);
    EXPECT_EQ(console->ChaseBeginPage[1], 2);
    EXPECT_EQ(console->ChaseRate[1], 6);
    EXPECT_EQ(console->ChaseStep[1], 2);
    EXPECT_EQ(console->ChaseBeginPage[2], 1); // the file's second line is the default chase 1
}

TEST_F(Files, ChaseReaderFallsBackToTheDefaults) {
    QByteArray eight;
    for (int k = 1; k <= 8; ++k)
        eight += "2,3,4,5,6\r\n";
    QByteArray badPage = defaultChaseFile();
    // Replaces the first byte, so chase 1 begins on page 30.
    badPage.replace(0, 1, "30");
    QByteArray badRate = defaultChaseFile();
    // The first match is in chase 1's line, so only its rate turns to 0.
    badRate.replace(badRate.indexOf(",24,1\r\n"), 7, ",24,0\r\n");
    for (const QByteArray& text : {eight, badPage, badRate, QByteArray("1,1,1,1,x\r\n")}) {
        writeBytes("Chasefile", text);
        // Values the defaults do not have, so the check below shows the fallback resets every
        // chase, ChaseStep included.
        console->ChaseBeginPage[1] = 7;
        console->ChaseStep[4] = 9;
        console->Label4[0]->setCaption(QString());
        console->ReadChaseFile();
        EXPECT_EQ(console->Label4[0]->Caption(), QStringLiteral("err")) << text.constData();
        for (int k = 1; k <= 9; ++k) {
            EXPECT_EQ(console->ChaseBeginPage[k], k);
            EXPECT_EQ(console->ChaseBeginSub[k], 1);
            EXPECT_EQ(console->ChaseEndPage[k], k);
            EXPECT_EQ(console->ChaseEndSub[k], 24);
            EXPECT_EQ(console->ChaseRate[k], 1);
            EXPECT_EQ(console->ChaseStep[k], 0);
        }
    }
}

TEST_F(Files, AudioChaseFile) {
    console->ChaseNumb = 4;
    console->WriteAudioChaseFile();
    EXPECT_EQ(readBytes("ChaseAudioFile"), QByteArray("4\r\n"));
    console->ChaseNumb = 0;
    console->ReadAudioChaseFile();
    EXPECT_EQ(console->ChaseNumb, 4);
    // 4 was accepted above, while 12, 0 and a non-number all fall back to 1, as does a missing
    // file below.
    for (const QByteArray& text : {QByteArray("12\r\n"), QByteArray("0\r\n"), QByteArray("x\r\n")}) {
        writeBytes("ChaseAudioFile", text);
        console->ChaseNumb = 5;
        console->ReadAudioChaseFile();
        EXPECT_EQ(console->ChaseNumb, 1) << text.constData();
    }
    QFile::remove("ChaseAudioFile");
    console->ChaseNumb = 5;
    console->ReadAudioChaseFile();
    EXPECT_EQ(console->ChaseNumb, 1);
}

// ---- Open and save dialogs ---------------------------------------------------------------------------

struct Dialogs : ::testing::Test {
    platform::SimulatedServices sim;
};

TEST_F(Dialogs, OpenReturnsPathAndTitleAndMovesTheCurrentDirectory) {
    QDir(sim.workDir()).mkdir("Shows");
    writeBytes(sim.workDir() + "/Shows/gala.lvx", "x");
    sim.fileDialogs().enqueueChoice(sim.workDir() + "/Shows/gala.lvx");
    QWidget owner;
    cCommonDialog d;
    d.DialogTitle = QStringLiteral("Load Lumivor Show File");
    d.hwnd = &owner;
    d.CancelError = true;
    // The request at the end shows these flags as FileMustExist and PathMustExist.
    d.flags = 6144;
    d.Filter = QStringLiteral("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*");
    // Index 0 here reaches the request as 1.
    d.FilterIndex = 0;
    d.ShowOpen();
    EXPECT_EQ(d.APIReturn, 1);
    // On a choice the full path comes back in canonical form and FileTitle holds the bare name.
    EXPECT_EQ(d.Filename, QDir(sim.workDir()).canonicalPath() + "/Shows/gala.lvx");
    EXPECT_EQ(d.FileTitle, QStringLiteral("gala.lvx"));
    // Opening a file also makes its folder the current directory.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(sim.workDir() + "/Shows").canonicalPath());
    ASSERT_EQ(sim.fileDialogs().requests().size(), 1u);
    const platform::FileDialogRequest& r = sim.fileDialogs().requests()[0];
    EXPECT_EQ(r.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(r.title, QStringLiteral("Load Lumivor Show File"));
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.owner, &owner);
    EXPECT_EQ(r.flags, platform::FileDialogFlag::FileMustExist | platform::FileDialogFlag::PathMustExist);
}

TEST_F(Dialogs, CancelRaises20001OnlyWithCancelError) {
    for (bool save : {false, true}) {
        cCommonDialog d;
        d.CancelError = true;
        d.Filename = QStringLiteral("none");
        sim.fileDialogs().enqueueCancel();
        try {
            save ? d.ShowSave() : d.ShowOpen();
            ADD_FAILURE() << "no error";
        } catch (const ConsoleError& e) {
            EXPECT_EQ(e.number(), 20001);
            EXPECT_EQ(e.description(), QStringLiteral("User selected cancel."));
            EXPECT_TRUE(e.source().endsWith(QStringLiteral(".cCommonDialog")));
        }
        // A cancel empties the name and title even when it raises; FilterIndex ends at 0 after
        // Save but -1 after Open.
        EXPECT_TRUE(d.Filename.isEmpty());
        EXPECT_TRUE(d.FileTitle.isEmpty());
        EXPECT_EQ(d.FilterIndex, save ? 0 : -1);

        // Without CancelError a cancel raises nothing and is seen only as APIReturn 0 with an
        // empty name.
        cCommonDialog quiet;
        sim.fileDialogs().enqueueCancel();
        EXPECT_NO_THROW(save ? quiet.ShowSave() : quiet.ShowOpen());
        EXPECT_TRUE(quiet.Filename.isEmpty());
        EXPECT_EQ(quiet.APIReturn, 0);
    }
}

TEST_F(Dialogs, SaveProposesTheNameAndAsksBeforeOverwriting) {
    sim.fileDialogs().enqueueChoice(QStringLiteral("gala"));
    cCommonDialog d;
    d.DialogTitle = QStringLiteral("Save Lumivor Show File");
    // The request shows these flags as OverwritePrompt and HideReadOnly.
    d.flags = 2;
    d.Filename = QStringLiteral("none");
    d.ShowSave();
    const platform::FileDialogRequest& r = sim.fileDialogs().requests().at(0);
    EXPECT_EQ(r.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(r.fileName, QStringLiteral("none"));
    EXPECT_EQ(r.flags, platform::FileDialogFlag::OverwritePrompt | platform::FileDialogFlag::HideReadOnly);
    // The title is the name exactly as typed; the dialog adds no extension.
    EXPECT_EQ(d.FileTitle, QStringLiteral("gala"));

    // A proposed name longer than the dialog's buffer fails before any dialog opens.
    cCommonDialog tooLong;
    // 261 characters is longer than the dialog's buffer, so ShowSave throws before any request,
    // leaving the count at 1.
    tooLong.Filename = QString(261, QLatin1Char('a'));
    EXPECT_THROW(tooLong.ShowSave(), ConsoleError);
    EXPECT_EQ(sim.fileDialogs().requests().size(), 1u);
}

} // namespace
