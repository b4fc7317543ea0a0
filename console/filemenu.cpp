// The "&File" menu: New Show, Load Show, Save Show, Save Show As, and the
// hidden re-read of the show file for the submaster editor.

#include "console/dialogs.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/messagebox.h"

#include <QFileInfo>

#include <exception>

namespace {

const QString ShowFilter = QStringLiteral("Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*");
const QString ShowExtension = QStringLiteral(".lvx");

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
    if (!platform::Confirmed(EraseQuestion)) return;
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
        if (Label2[50]->Caption() != QLatin1String("none")) ConsoleReset_Click();
        WriteFile();
        cCommonDialog dialog;
        dialog.DialogTitle = QStringLiteral("Load Lumivor Show File");
        dialog.CancelError = true;
        dialog.hwnd = this;
        dialog.flags = cCommonDialog::FileMustExist | cCommonDialog::PathMustExist;
        dialog.Filter = ShowFilter;
        dialog.FilterIndex = 1;
        dialog.ShowOpen();
        ShowPath = dialog.Filename;
        if (ShowPath.isEmpty()) return;
        LoadShowFile();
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
        dialog.ShowSave();
        if (!dialog.Filename.endsWith(ShowExtension, Qt::CaseSensitive)) {
            dialog.Filename += ShowExtension;
            dialog.FileTitle += ShowExtension;
            // The dialog asked about the name as typed; a show already stored under the
            // completed name must not be replaced without the same question.
            if (QFileInfo::exists(dialog.Filename) &&
                !platform::Confirmed(dialog.FileTitle +
                                     QStringLiteral(" already exists.\nDo you want to replace it?")))
                return;
        }
        ShowPath = dialog.Filename;
        SaveShowFile();
        Label2[50]->setCaption(dialog.FileTitle);
        WriteFile();
        ShowUnsaved = 0;
    });
}

void Lumivor::Command1_Click() {
    LoadShowFile();
}
