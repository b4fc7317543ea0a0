// The "&File" menu: New Show, Load Show, Save Show, Save Show As, and the
// hidden re-read of the show file for the submaster editor.

#include "console/dialogs.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/records.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/messagebox.h"
#include "platform/program.h"

#include <QFileInfo>

#include <exception>
#include <vector>

namespace {

const QString ShowFilter = QStringLiteral("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*");
const QString ShowExtension = QStringLiteral(".lvx");
const QString LoadQuestion = QStringLiteral("DO YOU REALLY WANT TO LOAD ANOTHER SHOW?");
const QString UnstorableName = QStringLiteral("A show name cannot contain a double quote, a line break or "
                                              "characters outside Latin-1 (Western European).");

// The settings file keeps the show title between double quotes, in Latin-1 and unescaped:
// a title it cannot hold exactly would come back as another name at the next start.
bool storableTitle(const QString& title) {
    for (const QChar c : title)
        if (c.unicode() > 0xFF || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    return true;
}

// A file chosen in a dialog that the command cannot take: the dialog moved the current
// directory to its folder, and the console goes back to where it was, where its files are.
[[noreturn]] void refuseChoice(const QString& previousDirectory, const QString& why) {
    platform::setCurrentDirectory(previousDirectory);
    throw ConsoleError(records::BadFileName, why);
}

// Runs the steps of a dialog command: a cancelled dialog ends it silently, any
// other failure is shown; the steps done before it stay done.
template <typename Steps> void reportingFailures(Steps steps) {
    QString description;
    try {
        steps();
        return;
    } catch (const ConsoleError& e) {
        if (e.number() == cCommonDialog::CancelErrorNumber) return;
        description = e.description();
    } catch (const ScrollerError& e) {
        description = e.description();
    } catch (const std::exception& e) {
        description = QString::fromLocal8Bit(e.what());
    }
    platform::MsgBox(QStringLiteral("Error: ") + description, platform::MsgButtons::OKOnly);
}

} // namespace

// After the stored submasters are erased with one selected: nothing of them stays on stage or in
// the edit buffer, and the bank faders go down without their handlers.
void Lumivor::ClearStageAfterErase() {
    ForgetFlashLevels();
    for (int c = 1; c <= ChannelCount; ++c) {
        EditBuffer[c] = 255;
        PresetA[c] = 0;
        PresetB[c] = 0;
        FlashSave[c] = 0;
        MemoryA[c] = 0;
        PresetMix[c] = 0;
        SubMix[c] = 0;
        OutputLevels[c] = 0;
    }
    Tempor->letValue(0);
    FaderLock = 1;
    for (int i = 1; i <= 16; ++i) {
        BancoA[i]->letValue(255);
        BancoB[i]->letValue(255);
    }
    FaderLock = 0;
}

void Lumivor::Resetta_Click() {
    if (!ConfirmDiscard(EraseQuestion)) return;
    // New Show finishes as one: its bank fader writes yield, and input arriving there
    // (a submaster key, the submaster editor on the show being erased) waits until
    // the new show stands.
    const platform::InputHold hold;
    ClearShowMemory();
    if (ActiveSubM > 0) {
        ClearStageAfterErase();
    } else {
        // Each fader's handler takes its channel's preset level to 0.
        for (int i = 1; i <= 16; ++i) {
            BancoA[i]->letValue(255);
            BancoB[i]->letValue(255);
        }
    }
    Label2[50]->setCaption(QStringLiteral("none"));
    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignOnOff == 1) OnOffBtn_Click();
    InitDesk2();
    SaveFileAs_Click();
}

void Lumivor::LoadFile_Click() {
    reportingFailures([this] {
        // Whatever the answer to the reset, the loaded rows replace the ones in memory.
        if (ShowNotSaved() && !platform::Confirmed(NotSavedPrefix + LoadQuestion)) return;
        if (Label2[50]->Caption() != QLatin1String("none") && platform::Confirmed(ResetQuestion))
            ResetConsole();
        WriteFile();
        cCommonDialog dialog;
        dialog.DialogTitle = QStringLiteral("Load Lumivor Show File");
        dialog.CancelError = true;
        dialog.hwnd = this;
        dialog.flags = cCommonDialog::FileMustExist | cCommonDialog::PathMustExist;
        dialog.Filter = ShowFilter;
        dialog.FilterIndex = 1;
        const QString previousDirectory = platform::currentDirectory();
        dialog.ShowOpen();
        if (dialog.Filename.isEmpty()) return;
        if (!storableTitle(dialog.FileTitle)) refuseChoice(previousDirectory, UnstorableName);
        // Read whole before anything changes: a file that is not a show leaves the show,
        // its title and its saved state as they are, so a quick save cannot overwrite it.
        std::vector<std::int16_t> show;
        try {
            show = ReadShowValues(dialog.Filename);
        } catch (const ConsoleError& e) {
            refuseChoice(previousDirectory, e.description());
        }
        if (show.size() < std::size_t(ShowMemoryColumns))
            refuseChoice(previousDirectory,
                         dialog.FileTitle + QStringLiteral(" is not a Lumivor show file."));
        ShowPath = dialog.Filename;
        TakeShowValues(show);
        if (SinglePresetMode == 1 && ActiveSubM > 0) {
            // Off, then on again with the loaded content.
            ReselectSub = ActiveSubM;
            SubMCmd_Click(ActiveSubM);
            SubMCmd_Click(ReselectSub);
        }
        Label2[50]->setForeColor(QColor(LegendOn));
        Label2[50]->setCaption(dialog.FileTitle);
        WriteFile();
        ShowUnsaved = 0;
        ShowDiffersFromFile = 0;
    });
}

void Lumivor::SaveFile_Click() {
    if (ShowUnsaved == 1) {
        SaveFileAs_Click();
        return;
    }
    reportingFailures([this] {
        ShowPath = Label2[50]->Caption();
        SaveShowFile();
        ShowDiffersFromFile = 0;
        WriteFile();
    });
}

void Lumivor::SaveFileAs_Click() {
    reportingFailures([this] {
        cCommonDialog dialog;
        dialog.DialogTitle = QStringLiteral("Save Lumivor Show File");
        dialog.CancelError = true;
        dialog.hwnd = this;
        dialog.flags = cCommonDialog::OverwritePrompt;
        dialog.Filter = ShowFilter;
        dialog.FilterIndex = 1;
        dialog.Filename = Label2[50]->Caption();
        const QString previousDirectory = platform::currentDirectory();
        dialog.ShowSave();
        const bool completed = !dialog.Filename.endsWith(ShowExtension, Qt::CaseSensitive);
        if (completed) {
            dialog.Filename += ShowExtension;
            dialog.FileTitle += ShowExtension;
        }
        if (!storableTitle(dialog.FileTitle)) refuseChoice(previousDirectory, UnstorableName);
        // The dialog asked about the name as typed; a show already stored under the
        // completed name must not be replaced without the same question.
        if (completed && QFileInfo::exists(dialog.Filename) &&
            !platform::Confirmed(dialog.FileTitle +
                                 QStringLiteral(" already exists.\nDo you want to replace it?"))) {
            platform::setCurrentDirectory(previousDirectory);
            return;
        }
        ShowPath = dialog.Filename;
        SaveShowFile();
        Label2[50]->setCaption(dialog.FileTitle);
        WriteFile();
        ShowUnsaved = 0;
        ShowDiffersFromFile = 0;
    });
}

void Lumivor::Command1_Click() {
    LoadShowFile();
}
