// The File menu: New Show, Load Show, Save Show and Save Show As over the
// scripted dialogs and message boxes.

#include "console/legend.h"
#include "console/lumivor.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"
#include "tests/support/writefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FileMenu : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    void SetUp() override {
        console->Form_Load();
        sim.messageBoxes().clear();
    }
    QString title() const { return console->Label2[50]->Caption(); }
    QString work(const QString& name) const { return QDir(sim.workDir()).absoluteFilePath(name); }
    // One line of a show file: these values, then zeros up to the 66 of a row.
    static QByteArray row(std::initializer_list<int> first) {
        QByteArrayList values;
        for (int v : first)
            values << QByteArray::number(v);
        while (values.size() < 66)
            values << "0";
        return values.join(',') + "\r\n";
    }
    QString shownText(std::size_t i = 0) { return sim.messageBoxes().shown().at(i).request.text; }
};

TEST_F(FileMenu, SaveShowAsAddsTheExtensionWhereMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"gala", "gala.lvx"}, {"gala.LVX", "gala.LVX.lvx"}, {"gala.lvx", "gala.lvx"}};
    for (const auto& [typed, stored] : cases) {
        console->ShowUnsaved = 1;
        console->ShowMemory[1][1] = 42;
        sim.fileDialogs().enqueueChoice(work(typed));
        console->SaveFileAs_Click();
        EXPECT_TRUE(QFile::exists(work(stored))) << stored;
        EXPECT_TRUE(readBytes(work(stored)).startsWith("42,0,")) << stored;
        EXPECT_EQ(title(), QString::fromLatin1(stored));
        EXPECT_EQ(console->ShowUnsaved, 0);
        EXPECT_TRUE(readBytes("MemoFile").startsWith("\"" + QByteArray(stored) + "\","));
    }
    const platform::FileDialogRequest& r = sim.fileDialogs().requests().at(0);
    EXPECT_EQ(r.title, QStringLiteral("Save Lumivor Show File"));
    EXPECT_EQ(r.fileName, QStringLiteral("none"));
    EXPECT_EQ(r.filter, QStringLiteral("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*"));
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

// Typing "gala" where gala.lvx exists: the dialog asked about "gala" only, so the
// completed name gets its own question before another show is replaced.
TEST_F(FileMenu, SaveShowAsAsksBeforeReplacingTheCompletedName) {
    const struct {
        const char* typed;
        platform::MsgResult answer;
        bool asked, replaced;
    } cases[] = {
        {"gala", platform::MsgResult::No, true, false},
        {"gala", platform::MsgResult::Yes, true, true},
        {"gala.lvx", platform::MsgResult::No, false, true}, // the dialog's own question covered it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        writeBytes(work("gala.lvx"), "7,7\r\n");
        console->ShowUnsaved = 1;
        console->ShowMemory[1][1] = 42;
        sim.messageBoxes().clear();
        sim.fileDialogs().enqueueChoice(work(c.typed));
        sim.messageBoxes().enqueueAnswer(c.answer);
        console->SaveFileAs_Click();
        ASSERT_EQ(sim.messageBoxes().shown().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            const auto& box = sim.messageBoxes().shown().front().request;
            EXPECT_EQ(box.text, QStringLiteral("gala.lvx already exists.\nDo you want to replace it?"));
            EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
            EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
        }
        EXPECT_EQ(readBytes(work("gala.lvx")).startsWith("42,0,"), c.replaced);
        EXPECT_EQ(console->ShowUnsaved, c.replaced ? 0 : 1);
        EXPECT_EQ(title(), c.replaced ? QStringLiteral("gala.lvx") : QStringLiteral("none"));
    }
}

TEST_F(FileMenu, SaveShowAsCancelledOrFailingChangesNothing) {
    console->ShowUnsaved = 1;
    sim.fileDialogs().enqueueCancel();
    console->SaveFileAs_Click();
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_EQ(console->ShowUnsaved, 1);
    EXPECT_FALSE(QFile::exists(work("none.lvx")));

    // A write that fails is shown as "Error: " and its description; title and state stay.
    writeBytes(work("big.lvx"), "old\r\n");
    QFile::remove("MemoFile");
    sim.fileDialogs().enqueueChoice(work("big.lvx"));
    {
        FileSizeLimit limit(4096);
        console->SaveFileAs_Click();
    }
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const platform::MessageBoxRequest& box = sim.messageBoxes().shown()[0].request;
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error: "))) << box.text.toStdString();
    EXPECT_GT(box.text.size(), 7);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OKOnly);
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(readBytes(work("big.lvx")), QByteArray("old\r\n"));
    EXPECT_EQ(title(), QStringLiteral("none"));
    EXPECT_EQ(console->ShowUnsaved, 1);
    EXPECT_FALSE(QFile::exists("MemoFile")); // the settings are not rewritten
}

TEST_F(FileMenu, QuickSaveWritesUnderTheTitleUnlessTheShowIsUnsaved) {
    // Right after start-up with no show: a file called "none" in the current directory.
    console->SaveFile_Click();
    EXPECT_TRUE(QFile::exists(work("none")));
    EXPECT_TRUE(sim.fileDialogs().requests().empty());

    console->ShowUnsaved = 1;
    sim.fileDialogs().enqueueCancel();
    console->SaveFile_Click();
    EXPECT_EQ(sim.fileDialogs().requests().size(), 1u);
}

TEST_F(FileMenu, LoadShowFromAnotherFolder) {
    QDir(sim.workDir()).mkdir("Shows");
    writeBytes(work("Shows/gala.lvx"), row({1, 2, 3}));
    console->ShowMemory[2][1] = 8; // a row the file lacks
    sim.fileDialogs().enqueueChoice(work("Shows/gala.lvx"));
    console->LoadFile_Click();
    EXPECT_TRUE(sim.messageBoxes().shown().empty()); // no show was loaded: no reset question
    EXPECT_EQ(console->ShowMemory[1][3], 3);
    EXPECT_EQ(console->ShowMemory[2][1], 8);
    EXPECT_EQ(title(), QStringLiteral("gala.lvx"));
    EXPECT_EQ(console->Label2[50]->ForeColor(), QColor(LegendOn));
    EXPECT_EQ(console->ShowUnsaved, 0);
    EXPECT_TRUE(readBytes(work("Shows/MemoFile")).startsWith("\"gala.lvx\","));
    EXPECT_TRUE(QFile::exists(work("Shows/Chasefile")));
    const platform::FileDialogRequest& r = sim.fileDialogs().requests().at(0);
    EXPECT_EQ(r.title, QStringLiteral("Load Lumivor Show File"));
    EXPECT_TRUE(r.flags & platform::FileDialogFlag::FileMustExist);

    // With a show loaded the reset is offered first; after No the new rows overwrite the old.
    writeBytes(work("Shows/other.lvx"), row({9}));
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::No);
    sim.fileDialogs().enqueueChoice(work("Shows/other.lvx"));
    console->LoadFile_Click();
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    EXPECT_EQ(sim.messageBoxes().shown()[0].request.text,
              QStringLiteral("DO YOU REALLY WANT TO RESET Lumivor?"));
    EXPECT_EQ(console->ShowMemory[1][1], 9);
    EXPECT_EQ(console->ShowMemory[2][1], 8);
    EXPECT_EQ(title(), QStringLiteral("other.lvx"));

    // Yes, then the dialog cancelled: reset, title "none", nothing shown.
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
    sim.fileDialogs().enqueueCancel();
    console->LoadFile_Click();
    EXPECT_EQ(sim.messageBoxes().shown().size(), 2u);
    EXPECT_EQ(console->ShowMemory[1][1], 0);
    EXPECT_EQ(title(), QStringLiteral("none"));
}

// The settings file keeps the title in quotes, in Latin-1, unescaped: a name it cannot hold
// exactly is refused by both dialog commands, with a message, and changes nothing.
TEST_F(FileMenu, ANameTheSettingsCannotKeepIsRefused) {
    QDir(sim.workDir()).mkdir("Shows");
    const QString names[] = {QStringLiteral("ga\"la.lvx"), QStringLiteral("ga\u0142a.lvx"),
                             QStringLiteral("ga\nla.lvx")};
    for (const bool load : {false, true})
        for (const QString& name : names) {
            SCOPED_TRACE((load ? "Load Show " : "Save Show As ") + name.toStdString());
            const QString chosen = work(QStringLiteral("Shows/") + name);
            if (load) writeBytes(chosen, row({9}));
            console->ShowMemory[1][1] = 42;
            console->ShowUnsaved = 1;
            console->ShowPath = QStringLiteral("none");
            const QByteArray settings = readBytes(work("MemoFile"));
            sim.messageBoxes().clear();
            if (load)
                sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes); // load over the unsaved show
            sim.fileDialogs().enqueueChoice(chosen);
            load ? console->LoadFile_Click() : console->SaveFileAs_Click();

            ASSERT_EQ(sim.messageBoxes().shown().size(), load ? 2u : 1u);
            EXPECT_EQ(shownText(load ? 1 : 0),
                      QStringLiteral("Error: A show name cannot contain a double quote, a line "
                                     "break or characters outside Latin-1 (Western European)."));
            EXPECT_EQ(title(), QStringLiteral("none"));
            EXPECT_EQ(console->ShowPath, QStringLiteral("none"));
            EXPECT_EQ(console->ShowMemory[1][1], 42);
            EXPECT_EQ(console->ShowUnsaved, 1);
            EXPECT_EQ(readBytes(work("MemoFile")), settings);
            // The console stays in its folder: its files are not written beside the refused one.
            EXPECT_EQ(QDir::current().canonicalPath(), QDir(sim.workDir()).canonicalPath());
            EXPECT_EQ(QDir(work("Shows")).entryList(QDir::Files), load ? QStringList{name} : QStringList{});
            QFile::remove(chosen);
        }
}

TEST_F(FileMenu, ALatin1NameSurvivesARestart) {
    console->ShowMemory[1][1] = 42;
    sim.fileDialogs().enqueueChoice(work(QStringLiteral("caf\u00e9")));
    console->SaveFileAs_Click();
    EXPECT_TRUE(readBytes(work("MemoFile")).startsWith("\"caf\xe9.lvx\","));

    Lumivor restarted;
    restarted.Form_Load();
    EXPECT_EQ(restarted.Label2[50]->Caption(), QStringLiteral("caf\u00e9.lvx"));
    EXPECT_EQ(restarted.ShowMemory[1][1], 42);
}

// A file that is not a show (not one row of it can be read) is read whole before anything
// changes: a message, and title, show and saved state stay, so a quick Save cannot overwrite it.
TEST_F(FileMenu, LoadingAFileThatIsNotAShowChangesNothing) {
    QDir(sim.workDir()).mkdir("Docs");
    writeBytes(work("gala.lvx"), row({42}));
    console->Label2[50]->setCaption(QStringLiteral("gala.lvx"));
    console->ShowPath = QStringLiteral("gala.lvx");
    console->ShowMemory[1][1] = 42;
    const std::pair<const char*, QByteArray> files[] = {
        {"notes.txt", "hello, world\r\n"}, {"short", "1,2,3\r\n"}, {"empty", ""}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeBytes(work(QStringLiteral("Docs/") + name), bytes);
        sim.messageBoxes().clear();
        sim.messageBoxes().enqueueAnswer(platform::MsgResult::No); // no console reset
        sim.fileDialogs().enqueueChoice(work(QStringLiteral("Docs/") + name));
        console->LoadFile_Click();
        ASSERT_EQ(sim.messageBoxes().shown().size(), 2u);
        EXPECT_EQ(shownText(1),
                  QStringLiteral("Error: ") + name + QStringLiteral(" is not a Lumivor show file."));
        EXPECT_EQ(title(), QStringLiteral("gala.lvx"));
        EXPECT_EQ(console->ShowPath, QStringLiteral("gala.lvx"));
        EXPECT_EQ(console->ShowMemory[1][1], 42);
        EXPECT_EQ(console->ShowUnsaved, 0);
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(sim.workDir()).canonicalPath());

        console->ShowMemory[1][1] = 43;
        console->SaveFile_Click();
        console->ShowMemory[1][1] = 42;
        EXPECT_EQ(readBytes(work(QStringLiteral("Docs/") + name)), bytes);
        EXPECT_TRUE(readBytes(work("gala.lvx")).startsWith("43,"));
    }
}

TEST_F(FileMenu, NewShow) {
    console->ShowMemory[3][3] = 5;
    console->ShowUnsaved = 1;
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::No);
    console->Resetta_Click();
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const platform::MessageBoxRequest& box = sim.messageBoxes().shown()[0].request;
    // The show is not saved, and the question says so.
    EXPECT_EQ(box.text, QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?"));
    EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(console->ShowMemory[3][3], 5);
    EXPECT_TRUE(sim.fileDialogs().requests().empty());

    sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
    sim.fileDialogs().enqueueCancel();
    console->Resetta_Click();
    EXPECT_EQ(console->ShowMemory[3][3], 0);
    EXPECT_EQ(title(), QStringLiteral("none"));
    EXPECT_EQ(console->ShowUnsaved, 0);
    EXPECT_EQ(sim.fileDialogs().requests().size(), 1u);
    EXPECT_EQ(sim.fileDialogs().requests()[0].kind, platform::FileDialogKind::Save);
}

TEST_F(FileMenu, RereadingTheShowDropsUnsavedEdits) {
    writeBytes(work("gala.lvx"), "7,7\r\n");
    console->ShowPath = QStringLiteral("gala.lvx");
    console->ShowMemory[1][1] = 1;
    console->Command1_Click();
    EXPECT_EQ(console->ShowMemory[1][1], 7);
}

} // namespace
