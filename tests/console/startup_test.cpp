// Start-up, the console reset, New Show's reset and the two ways out, on the
// simulated services in a fresh working directory.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "console/twips.h"
#include "fader/scroller.h"
#include "platform/k8062_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a chase file of nine CRLF lines, one per chase. Each line holds begin page, begin
// submaster, end page, end submaster and rate, as the tests read them back. For chase k it writes
// "2,3,k+1,20,rate", so with rate 9 the fifth line is "2,3,6,20,9" and ChaseEndPage[5] reads 6.
QByteArray chaseFile(int rate) {
    QByteArray b;
    for (int k = 1; k <= 9; ++k)
        b += "2,3," + QByteArray::number(k + 1) + ",20," + QByteArray::number(rate) + "\r\n";
    return b;
}

// sim is declared before console, so the simulated services exist before the console is built and
// are destroyed after it.
struct Startup : ::testing::Test {
    platform::SimulatedServices sim;
    // Each test gets a newly built console that has not run Form_Load or any reset yet.
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    // Lists regular and hidden files in the simulator's working directory; an empty list proves
    // that nothing was written.
    QStringList files() const { return QDir(sim.workDir()).entryList(QDir::Files | QDir::Hidden); }

    // The state a console reset leaves, as far as this test can see it.
    void expectResetState() {
        Lumivor& c = *console;
        EXPECT_EQ(c.ActivePage, 1);
        EXPECT_EQ(c.ReturnPage, 1);
        EXPECT_EQ(c.ActiveSubM, 0);
        EXPECT_EQ(c.SinglePresetMode, 1);
        EXPECT_EQ(c.ChannelOffset, 0);
        EXPECT_EQ(c.FadeTime, 0);
        EXPECT_EQ(c.XfadeTime, 0);
        EXPECT_EQ(c.BusyLock, 0);
        EXPECT_EQ(c.FaderLock, 0);
        EXPECT_EQ(c.Grad, 1);
        EXPECT_TRUE(c.Valori100->isChecked());
        EXPECT_FALSE(c.Valori255->isChecked());
        // ASSERT rather than EXPECT: the first wrong channel ends the helper, so a bad reset
        // reports one failure instead of up to 256.
        for (int ch = 1; ch <= 256; ++ch)
            ASSERT_EQ(c.OutputLevels[ch], 0) << ch;
        for (int i = 1; i <= 24; ++i) {
            EXPECT_EQ(c.SubM[i]->Value(), 0) << i;
            // Only the first page button is lit, which matches ActivePage 1.
            EXPECT_EQ(c.PageBtn[i]->Picture(), i == 1 ? LampOn : LampOff) << i;
            EXPECT_EQ(c.SubOn[i], 0);
            EXPECT_EQ(c.SubParkLevels[i], 255);
        }
        for (int i = 1; i <= 16; ++i) {
            EXPECT_EQ(c.BancoA[i]->Value(), 255) << i;
            EXPECT_EQ(c.BancoB[i]->Value(), 255) << i;
        }
        for (int ch = 1; ch <= 64; ++ch) {
            EXPECT_EQ(c.ChannelState[ch], ChannelFree);
            EXPECT_EQ(c.EditBuffer[ch], 255);
            EXPECT_EQ(c.PresetA[ch], 0);
        }
        // The 576 by 66 cells of show memory are checked the same way, stopping at the first
        // nonzero cell.
        for (int row = 1; row <= 576; ++row)
            for (int col = 1; col <= 66; ++col)
                ASSERT_EQ(c.ShowMemory[row][col], 0) << row << "," << col;
        // The masters stand at the top and their levels follow; the grand master's
        // handler leaves its hold at full.
        EXPECT_EQ(c.GrandMaster, 255);
        EXPECT_EQ(c.MasterHold, 255);
        EXPECT_EQ(c.MasterALevel, 255);
        EXPECT_EQ(c.MasterBLevel, 255);
        EXPECT_EQ(c.SubMasterLevel, 255);
        EXPECT_EQ(c.FlashLevel, 255);
        EXPECT_EQ(c.BankALevel, 255);
        // With the crossfade position at 255, the reset expects bank A at full and bank B at 0.
        EXPECT_EQ(c.BankBLevel, 0);
        EXPECT_EQ(c.TransferPosition, 255);
        EXPECT_EQ(c.MemoryFadeA, 255);
        EXPECT_EQ(c.CurrentChaseRate, 1);
        for (int k = 1; k <= 9; ++k) {
            EXPECT_EQ(c.ChaseRate[k], 1);
            EXPECT_EQ(c.ChaseBtn[k]->Picture(), FrameOff);
        }
        EXPECT_EQ(c.SettingsFileName, QStringLiteral("MemoFile"));
        EXPECT_EQ(c.ChaseFileName, QStringLiteral("Chasefile"));
        EXPECT_EQ(c.AudioChaseFileName, QStringLiteral("ChaseAudioFile"));
        // Passes as long as at least one of the two crossfaders is visible; which one is visible
        // depends on the mode.
        EXPECT_FALSE(c.TransferNew->isHidden() && c.Transfer->isHidden());
        // Timers: the blinker runs, every feature timer is stopped.
        EXPECT_TRUE(c.HiResTimer2->isEnabled());
        EXPECT_EQ(c.HiResTimer2->interval(), 250);
        EXPECT_EQ(c.HiResTimer3->interval(), 1000);
        EXPECT_EQ(c.ChaseTimer->interval(), 200);
        // HiResTimer3 keeps its 1000 ms interval but must be stopped. The object name in the
        // message tells which timer failed.
        for (platform::HiResTimer* t :
             {c.HiResTimer1, c.HiResTimer3, c.HiResTimer9, c.HiResTimer10, c.HiResTimer11, c.ChaseTimer})
            EXPECT_FALSE(t->isEnabled()) << t->objectName().toStdString();
    }
};

TEST_F(Startup, FirstResetOfAProcessWritesNothing) {
    // The names are still empty at its audio-source step: the chase read falls back,
    // the settings write fails, and no file appears.
    console->InitDesk();
    EXPECT_TRUE(files().isEmpty());
    // These are the fallback ranges from the failed chase read: chase k spans page k from
    // submaster 1 to 24.
    EXPECT_EQ(console->ChaseBeginPage[9], 9);
    EXPECT_EQ(console->ChaseEndSub[9], 24);
    // The "err" of the failed read was cleared later in the reset.
    EXPECT_NE(console->Label4[0]->Caption(), QStringLiteral("err"));
    // After a bare InitDesk, LastShowFile and the show legend differ: the field holds
    // "SubMemo.lvx" while the legend shows "none".
    EXPECT_EQ(console->LastShowFile, QStringLiteral("SubMemo.lvx"));
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("none"));
    expectResetState();
}

// Form_Load on an empty directory applies the default settings and creates both files without
// showing a message box.
TEST_F(Startup, WithNoFilesAtAll) {
    console->Form_Load();
    expectResetState();
    EXPECT_EQ(console->Scelta, SceltaNone);
    EXPECT_EQ(console->LastShowFile, QStringLiteral("none"));
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("none"));
    EXPECT_EQ(console->Label2[50]->ForeColor(), QColor(LegendOn));
    EXPECT_EQ(console->ModoAudio, 2);
    EXPECT_TRUE(console->AudioEnable2->isChecked());
    EXPECT_FALSE(console->AudioEnable->isChecked());
    EXPECT_EQ(console->ChaseBeginPage[4], 4);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    // The interface handler's settings write created both files.
    EXPECT_EQ(readBytes("MemoFile"), QByteArray("\"none\",6,2,50,20,50,8,0,3,1,2,1,0\r\n"));
    QByteArray chases;
    for (int k = 1; k <= 9; ++k)
        chases += QByteArray::number(k) + ",1," + QByteArray::number(k) + ",24,1\r\n";
    EXPECT_EQ(readBytes("Chasefile"), chases);
}

// With no settings file, an existing chase file is read, not replaced. WriteFile then writes back
// exactly the bytes it read.
TEST_F(Startup, WithoutSettingsAnExistingChaseFileSurvives) {
    writeBytes("Chasefile", chaseFile(9));
    console->Form_Load();
    EXPECT_EQ(console->ChaseBeginPage[1], 2);
    EXPECT_EQ(console->ChaseEndPage[5], 6);
    EXPECT_EQ(console->ChaseRate[1], 9);
    console->WriteFile();
    EXPECT_EQ(readBytes("Chasefile"), chaseFile(9));
}

TEST_F(Startup, SettingsApplyAndTheirShowIsLoaded) {
    // The show file's first line fills row 1 of ShowMemory, so "10,20,30" puts 10 in column 1 and
    // 30 in column 3.
    writeBytes("Gala.lvx", "10,20,30\r\n");
    writeBytes("Chasefile", chaseFile(5));
    // Grad 2 in the tenth field selects the 0 to 255 readout, and ModoAudio 1 in the eleventh
    // checks AudioEnable.
    writeBytes("MemoFile", "\"Gala.lvx\",6,0,50,20,50,8,0,9,2,1,1,0\r\n");
    console->Form_Load();
    EXPECT_EQ(console->ShowMemory[1][1], 10);
    EXPECT_EQ(console->ShowMemory[1][3], 30);
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("Gala.lvx"));
    EXPECT_EQ(console->Label2[50]->ForeColor(), QColor(LegendOn));
    EXPECT_EQ(console->ShowPath, QStringLiteral("Gala.lvx"));
    EXPECT_EQ(console->Grad, 2);
    EXPECT_TRUE(console->Valori255->isChecked());
    EXPECT_FALSE(console->Valori100->isChecked());
    EXPECT_EQ(console->ModoAudio, 1);
    EXPECT_TRUE(console->AudioEnable->isChecked());
    EXPECT_EQ(console->ChaseRate[3], 5);
    EXPECT_EQ(console->ActivePage, 1);
    EXPECT_EQ(console->SinglePresetMode, 1);
}

// A show named in the settings but absent from the directory still names the legend. Memory stays
// zero and no box is shown.
TEST_F(Startup, ASettingsShowThatIsMissingLeavesTheMemoryEmpty) {
    writeBytes("MemoFile", "\"Gone.lvx\",6,2,50,20,50,8,0,3,1,2,1,0\r\n");
    console->Form_Load();
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("Gone.lvx"));
    EXPECT_EQ(console->ShowMemory[1][1], 0);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

TEST_F(Startup, AProInterfaceOfUnknownVariantOpensNothing) {
    // The second field (5) selects SceltaPro and the eighth (3) is a variant that opens nothing.
    // So no driver is made, timer 20 keeps interval 0 and InterfaceChosen stays false.
    writeBytes("MemoFile", "\"none\",5,2,50,20,50,8,3,3,1,2,1,0\r\n");
    console->Form_Load();
    EXPECT_EQ(console->Scelta, SceltaPro);
    EXPECT_EQ(console->Label2[54]->Caption(), QStringLiteral("none"));
    EXPECT_EQ(console->HiResTimer20->interval(), 0);
    EXPECT_FALSE(console->InterfaceChosen);
    for (const auto& driver : console->ProDrivers)
        EXPECT_EQ(driver, nullptr);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

// Nascondi places Go, SSCommand10 and Label2[42] at fixed twip positions. Label2[17] gets only its
// x position, so the vertical position set by the test must survive.
TEST_F(Startup, FinalLayoutPutsFourControlsInPlace) {
    console->Go->move(0, 0);
    console->SSCommand10->move(0, 0);
    console->Label2[42]->move(0, 0);
    const int legendTop = 7;
    console->Label2[17]->move(0, legendTop);
    // A locked legend on Label2[47] is expected to go back to the off colour.
    console->Label2[47]->setForeColor(QColor(LegendLocked));
    console->Nascondi();
    EXPECT_EQ(console->Go->pos(), twipsToPixels(11340, 5490));
    EXPECT_EQ(console->SSCommand10->pos(), twipsToPixels(14220, 870));
    EXPECT_EQ(console->Label2[42]->pos(), twipsToPixels(14205, 1320));
    EXPECT_EQ(console->Label2[17]->pos(), QPoint(twipsToPixelsX(11350), legendTop));
    EXPECT_EQ(console->Label2[47]->ForeColor(), QColor(LegendOff));
}

// ---- Console reset -----------------------------------------------------------------------------

TEST_F(Startup, ResetAnsweredNoChangesNothingAndWritesNothing) {
    // Form_Load writes the settings and chase files. Removing them lets the test show that a reset
    // answered No writes nothing.
    console->Form_Load();
    for (const QString& f : files())
        QFile::remove(f);
    console->Grad = 2;
    console->ShowMemory[5][5] = 9;
    console->ActivePage = 7;
    console->SubM[3]->letValue(100);
    // The queued answer is consumed by the next message box, the reset's confirmation.
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::No);
    console->ConsoleReset_Click();

    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const platform::MessageBoxRequest& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.text, QStringLiteral("DO YOU REALLY WANT TO RESET Lumivor?"));
    EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
    // The second button, No, is the default.
    EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
    EXPECT_EQ(box.title, QStringLiteral("Lumivor"));
    EXPECT_EQ(console->Grad, 2);
    EXPECT_EQ(console->ShowMemory[5][5], 9);
    EXPECT_EQ(console->ActivePage, 7);
    EXPECT_EQ(console->SubM[3]->Value(), 100);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(Startup, ResetAnsweredYesRebuildsTheDeskAndKeepsTheStoredSettings) {
    writeBytes("Chasefile", chaseFile(7));
    // Stored settings: ModoAudio 2 and Grad 2 here, so the checks below show the reset overriding
    // both while keeping the port and colour fields.
    writeBytes("MemoFile", "\"Gala.lvx\",6,3,60,21,51,9,0,4,2,2,1,0\r\n");
    console->Form_Load();
    console->ShowMemory[5][5] = 9;
    console->ShowMemory[581][1] = 42; // a work row survives
    console->SubM[3]->letValue(100);
    console->BancoA[2]->letValue(10);
    console->MemoryA[4] = 77; // what a recalled submaster left on its side
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
    console->ConsoleReset_Click();

    EXPECT_EQ(console->ShowMemory[5][5], 0);
    EXPECT_EQ(console->ShowMemory[581][1], 0); // entering single-preset mode clears the recall row
    EXPECT_EQ(console->MemoryA[4], 0) << "nothing of the submaster side survives a reset";
    EXPECT_EQ(console->SubM[3]->Value(), 0);
    EXPECT_EQ(console->BancoA[2]->Value(), 255);
    // ModoAudio comes back as 1 even though the stored file said 2.
    EXPECT_EQ(console->ModoAudio, 1);
    EXPECT_EQ(console->Grad, 1);
    // The chase ranges stay as stored, the rates go back to 1.
    EXPECT_EQ(console->ChaseBeginPage[1], 2);
    EXPECT_EQ(console->ChaseEndPage[8], 9);
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(console->ChaseRate[k], 1);
    // The stored settings are re-read: port, counts, serial port, colours.
    EXPECT_EQ(console->LptNumber, 3);
    EXPECT_EQ(console->Primo, 60);
    EXPECT_EQ(console->ProPortNumb, 9);
    EXPECT_EQ(console->MonitorColour, 4);
    // Stored: no show, percent readout and line input, every rate 1 with the ranges kept.
    EXPECT_TRUE(readBytes("MemoFile").startsWith("\"none\",6,3,60,21,51,9,0,4,1,1,1,0\r\n"));
    // chaseFile(1) holds the same ranges as the chaseFile(7) stored above, with every rate at 1.
    EXPECT_EQ(readBytes("Chasefile"), chaseFile(1));
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("none"));
    EXPECT_EQ(console->ShowMemory[1][1], 0);
}

TEST_F(Startup, ResetDuringATimedCrossfadeEndsIt) {
    console->Form_Load();
    console->SinglePresetMode = 0;
    console->Tempor->letValue(10); // a 10 s A/B fade
    ASSERT_EQ(console->XfadeTime, 10);
    // A test timer fires after 2000 ms of simulated time, inside FadeAB's 10 s fade. Its handler
    // disables the timer first, so the reset runs once.
    platform::HiResTimer operatorHand(QStringLiteral("operator"));
    operatorHand.setInterval(2000);
    QObject::connect(&operatorHand, &platform::HiResTimer::Timer, [&] {
        operatorHand.setEnabled(false);
        sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
        console->ConsoleReset_Click();
    });
    operatorHand.setEnabled(true);
    const double start = sim.clock().now();
    console->FadeAB();
    // A full fade would take about 10000 ms. Returning in under 2100 ms shows the reset at 2000 ms
    // ended the fade.
    EXPECT_LT(sim.clock().now() - start, 2100);
    EXPECT_EQ(console->BusyLock, 0);
    EXPECT_EQ(console->XfadeRunning, 0);
    EXPECT_EQ(console->XfadeTime, 0);
    EXPECT_EQ(console->SinglePresetMode, 1);
    EXPECT_FALSE(console->HiResTimer11->isEnabled());
    EXPECT_FALSE(console->HiResTimer3->isEnabled());
}

TEST_F(Startup, ResetDuringAWaitingLoopLetsItLeave) {
    console->Form_Load();
    // A loop that waits like a timed fade for a counter that never moves; a timer
    // of the test chooses the reset from the menu while it waits.
    platform::HiResTimer operatorHand(QStringLiteral("operator"));
    operatorHand.setInterval(500);
    int resets = 0;
    QObject::connect(&operatorHand, &platform::HiResTimer::Timer, [&] {
        operatorHand.setEnabled(false);
        ++resets;
        sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
        console->ConsoleReset_Click();
    });
    operatorHand.setEnabled(true);

    // Sets the desk lock the way a running fade would, so the reset has to release it.
    console->BusyLock = 1;
    // The loop ends only when this watch is raised; the test expects the reset at 500 ms to raise
    // it.
    platform::AbortWatch abort;
    int passes = 0;
    while (!abort.raised()) {
        // A cap on the number of passes, so a watch that is never raised fails the test instead of
        // hanging it.
        ASSERT_LT(++passes, 100000) << "the loop never left";
        platform::waitForEvent();
    }
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(console->BusyLock, 0);
    EXPECT_EQ(console->ActivePage, 1);
}

TEST_F(Startup, NewShowResetKeepsNameInterfaceLegendTimersAndPortMarks) {
    console->Form_Load();
    console->Label2[50]->setCaption(QStringLiteral("Gala.lvx"));
    console->Label2[54]->setCaption(QStringLiteral("Velleman K8062"));
    console->Label2[54]->setForeColor(QColor(LegendOn));
    console->Par3->setChecked(true);
    console->HiResTimer2->setInterval(100);
    console->HiResTimer9->setEnabled(true);
    console->DMXValue[5]->setBackColor(QColor(255, 128, 0));
    console->ShowMemory[5][5] = 9;
    // InitDesk2 is the New Show reset: it clears the show and the pages but keeps the name,
    // interface legend, parallel-port check, blink interval and channel colours set above.
    console->InitDesk2();
    EXPECT_EQ(console->LastShowFile, QStringLiteral("Gala.lvx"));
    EXPECT_EQ(console->Label2[54]->Caption(), QStringLiteral("Velleman K8062"));
    EXPECT_EQ(console->Label2[54]->ForeColor(), QColor(LegendOn));
    EXPECT_TRUE(console->Par3->isChecked());
    EXPECT_EQ(console->HiResTimer2->interval(), 100);
    EXPECT_EQ(console->DMXValue[5]->BackColor(), QColor(255, 128, 0));
    EXPECT_EQ(console->ShowMemory[5][5], 0);
    EXPECT_EQ(console->Label2[50]->Caption(), QStringLiteral("none"));
    EXPECT_EQ(console->ActivePage, 1);
    EXPECT_EQ(console->SinglePresetMode, 1);
    // The full reset does touch them.
    console->InitDesk();
    EXPECT_EQ(console->LastShowFile, QStringLiteral("SubMemo.lvx"));
    EXPECT_EQ(console->Label2[54]->Caption(), QStringLiteral("none"));
    EXPECT_FALSE(console->Par3->isChecked());
    EXPECT_EQ(console->HiResTimer2->interval(), 250);
    EXPECT_EQ(console->DMXValue[5]->BackColor(), QColor(Qt::black));
}

// ---- Closing and exiting -----------------------------------------------------------------------

TEST_F(Startup, ClosingWithAnUnsavedShowAsksFirst) {
    console->Form_Load();
    console->ShowUnsaved = 1;
    console->OutputLevels[3] = 120;
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::No);
    // close() goes through the close event. Answering No cancels the close, so it returns false
    // and nothing is torn down.
    EXPECT_FALSE(console->close()); // through the window's close event
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const platform::MessageBoxRequest& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.text, QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE Lumivor?"));
    EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(box.defaultButton, platform::MsgDefault::Second);
    EXPECT_FALSE(sim.program().endRequested());
    EXPECT_EQ(console->OutputLevels[3], 120);

    sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
    // cancel starts nonzero to show that Form_Unload answered Yes sets it to 0 and asks the
    // program to end.
    std::int16_t cancel = 5;
    console->Form_Unload(cancel);
    EXPECT_EQ(cancel, 0);
    EXPECT_TRUE(sim.program().endRequested());
}

TEST_F(Startup, ExitAsksOnlyForAnUnsavedShow) {
    console->Form_Load();
    console->ShowUnsaved = 1;
    sim.messageBoxes().enqueueAnswer(platform::MsgResult::No);
    console->VaiVia_Click();
    EXPECT_FALSE(sim.program().endRequested());
    // Still one box: with the show saved, the second exit ends the program without asking.
    EXPECT_EQ(sim.messageBoxes().shown().size(), 1u);

    console->ShowUnsaved = 0;
    console->VaiVia_Click();
    EXPECT_TRUE(sim.program().endRequested());
    EXPECT_EQ(sim.messageBoxes().shown().size(), 1u);
}

TEST_F(Startup, BothWaysOutStopTheK8062) {
    for (bool viaMenu : {true, false}) {
        // A new simulated device for each pass, so each way out is checked against a device that
        // was just started.
        platform::k8062::ScopedSimulation k8062;
        console->Scelta = SceltaVelleman;
        platform::StartDevice();
        ASSERT_TRUE(k8062.device().running());
        // The menu's exit and the window's unload are the two ways out; both must leave the device
        // stopped.
        if (viaMenu) {
            console->VaiVia_Click();
        } else {
            std::int16_t cancel = 0;
            console->Form_Unload(cancel);
        }
        EXPECT_FALSE(k8062.device().running()) << viaMenu;
    }
}

} // namespace
