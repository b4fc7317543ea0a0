// Start-up, the console reset, New Show's reset and the two ways out.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "console/twips.h"
#include "editor/subeditor.h"
#include "fader/scroller.h"
#include "output/devicelock.h"
#include "output/opendmx.h"
#include "output/prod2xx.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/k8062.h"
#include "platform/messagebox.h"
#include "platform/program.h"

#include <QAction>

namespace {

const QString CloseQuestion = QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE Lumivor?");

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

// Opens the stored interface through its menu handler; an unknown combination opens nothing.
void selectStoredInterface(Lumivor& w) {
    switch (w.Scelta) {
    case SceltaFerrant:
        w.Ferrant_Click();
        break;
    case SceltaDravik:
        w.Dravik_Click();
        break;
    case SceltaOpenDmx:
        w.USB_Click();
        break;
    case SceltaVelleman:
        w.Velleman_Click();
        break;
    case SceltaManolator:
        w.ManTessik_Click();
        break;
    case SceltaPro:
        if (w.ProVariant == ProVcp)
            w.Entteccs_Click();
        else if (w.ProVariant == ProD2xx)
            w.USB2_Click();
        break;
    case SceltaNone:
        w.Nessuna_Click();
        break;
    default:
        break;
    }
}

// Closes the device of the selected interface before the program ends, so none is
// left streaming or claimed; the USB-DMX library keeps its own until the process ends.
// Silently: the operator has chosen to leave, and a box now would only hold that up.
void closeDeviceAtExit(Lumivor& w) {
    output::DeviceLock::Hold devices;
    // No frame may follow the closing: the tick stops first.
    w.HiResTimer20->setEnabled(false);
    if (w.Scelta == SceltaOpenDmx) OpenDmxRelease();
    if (w.Scelta == SceltaVelleman) platform::StopDevice();
    if (w.Scelta == SceltaPro && w.ProVariant == ProVcp) w.closePro();
    if (w.Scelta == SceltaPro && w.ProVariant == ProD2xx && w.Selected_Device >= 0 &&
        w.Selected_Device <= ProDriverSlots) {
        const auto& driver = w.ProDrivers[static_cast<std::size_t>(w.Selected_Device)];
        if (driver) driver->Release();
    }
}

// The reset shared by the console reset and New Show; a new show keeps the show
// name, the interface legend, the timers, the port marks and the monitor cells.
void resetDesk(Lumivor& w, bool newShow) {
    // A fade, recall or chase loop that is waiting right now leaves at its next pass,
    // without its end steps, instead of waiting for counters this reset sets back.
    platform::abortToken().raise();
    // The reset finishes as one: input that arrives while its fader writes yield
    // waits, and then acts on the reset desk.
    const platform::InputHold hold;

    w.SubFlashSavedPage = 1;
    w.SubFlashSavedSub = 0;
    w.ChannelGroup = 1;
    w.LinkActive = 0;
    w.SubCapture = 0;
    w.RegCapture = 0;
    w.MasterBCapture = 0;

    w.Valori100->setChecked(true);
    w.Valori255->setChecked(false);
    w.Grad = 1;
    w.ChaseNumb = 0;
    w.ChaseState = 0;

    w.AudioEnable_Click();

    w.AudioOn = 0;
    if (!newShow)
        for (QAction* item : {w.Par1, w.Par2, w.Par3, w.Par1B, w.Par2B, w.Par3B})
            item->setChecked(false);

    w.ReturnPage = 0;
    for (int k = 1; k <= ChaseCount; ++k) {
        w.ChaseSlotState[k] = 0;
        w.ChaseBeginPageSet[k] = 0;
        w.ChaseEndPageSet[k] = 0;
        w.ChaseBeginSubSet[k] = 0;
        w.ChaseEndSubSet[k] = 0;
        w.ChaseRate[k] = 1;
        w.ChaseBtn[k]->setPicture(FrameOff);
        paint(w.Label8[k], LegendOff);
    }

    w.BlackoutLatched = 0;
    w.ShowUnsaved = 0;
    w.ShowDiffersFromFile = 0; // the show memory is emptied below, nothing of it to lose
    w.ReturnSub = 0;

    w.ChaseFileName = QStringLiteral("Chasefile");
    w.AudioChaseFileName = QStringLiteral("ChaseAudioFile");

    paint(w.Label2[47], LegendOff);
    w.NextBtn->setPicture(FrameOff);
    w.MasterHold = 0;
    w.SubReadoutMute = 0;
    w.NextPressed = 0;
    w.GoPressed = 0;
    w.Text2->setCaption(QStringLiteral(" 0"));
    w.ProgramEntryFadeTime = 0;
    w.SubFadeStep = 0;
    w.SubFadeSeconds = 0;

    w.Tempor->letMin(0);
    w.Tempor->letValue(0);
    w.FadeTime = w.Tempor->Value();
    w.XfadeTime = w.Tempor->Value();
    w.SavedXfadeTime = w.Tempor->Value();
    w.XfadeStep = 0;
    w.XfadeSeconds = 0;

    w.SettingsFileName = QStringLiteral("MemoFile");
    if (!newShow) w.LastShowFile = QStringLiteral("SubMemo.lvx");

    w.Label3[3]->setCaption(QStringLiteral("33-48"));
    w.Label3[4]->setCaption(QStringLiteral("49-64"));

    paint(w.Label2[9], LegendReady);
    w.XfadeRunning = 0;
    w.SubFadeRunning = 0;
    paint(w.Label2[15], LegendOff);
    w.JoyPanChannel = 0;
    w.JoyTiltChannel = 0;
    paint(w.Label2[30], LegendOff);
    w.Pan->setPicture(LampOff);
    paint(w.Label2[59], LegendOff);
    w.Tilt->setPicture(LampOff);
    w.AssignPan = 0;
    w.AssignTilt = 0;
    w.AssignSub = 0;
    w.SottoMast->setPicture(LampOff);
    paint(w.Label2[51], LegendReady);
    if (!newShow) paint(w.Label2[45], LegendReady);
    w.Label2[50]->setCaption(QStringLiteral("none"));
    w.ReselectSub = 0;
    w.AdvancePage = 0;
    w.AssignOnOff = 0;
    w.OnOffBtn->setPicture(LampOff);
    paint(w.Label2[57], LegendOff);
    if (!newShow) {
        paint(w.Label2[54], LegendOff);
        w.Label2[54]->setCaption(QStringLiteral("none"));
    }
    paint(w.Label2[56], LegendOff);
    w.FadesPaused = 0;
    w.MemoTime->setPicture(LampOff);
    w.SubTimer = 0;

    w.MasterA->letValue(0);
    w.MasterALevel = static_cast<std::uint8_t>(255 - w.MasterA->Value());
    w.MasterB->letValue(0);
    w.MasterBLevel = static_cast<std::uint8_t>(255 - w.MasterB->Value());

    w.FaderLock = 0;
    w.LastStoredSub = 0;
    w.LastStoredPage = 0;
    w.FlashPrevSub = 0;
    w.BusyLock = 0;

    for (Legend* display : {w.Label2[43], w.Label4[0], w.Label1, w.Label6})
        display->setCaption(QString());

    for (int i : {22, 29, 32, 27})
        paint(w.Label2[i], LegendOff);
    paint(w.Label10, LegendReady);
    for (int i : {23, 24, 25, 28, 26})
        paint(w.Label2[i], LegendReady);

    w.SubFlashMode = 0;
    w.ChaseTimer->setEnabled(false);
    w.ChaseTimer->setInterval(200);
    w.Rate->letValue(1);
    w.CurrentChaseRate = 1;
    w.OutputInterval = w.Scroller1->Value();
    w.SubFlash->setPicture(LampOff);
    for (std::int16_t* phase : {&w.BlinkProgram, &w.BlinkSolo, &w.BlinkLink, &w.BlinkBlackout,
                                &w.BlinkSubFlash, &w.BlinkChaseDef, &w.BlinkInterfaceNone, &w.BlinkProgramSub,
                                &w.BlinkMemoTime, &w.BlinkPause, &w.BlinkOnOff, &w.BlinkJoy, &w.ChaseBlink})
        *phase = 0;

    w.TransferNew->show();
    w.Transfer->hide();
    w.Blackout = 0;
    w.BlOutBtn->setPicture(FrameOff);
    w.ProgramMode = 0;
    w.MemoModeBtn->setPicture(LampOff);

    if (!newShow) {
        w.HiResTimer3->setInterval(1000);
        w.HiResTimer3->setEnabled(false);
        w.HiResTimer2->setInterval(250);
        w.HiResTimer2->setEnabled(true);
        for (platform::HiResTimer* t : {w.HiResTimer1, w.HiResTimer11, w.HiResTimer9, w.HiResTimer10})
            t->setEnabled(false);
    }

    w.Master->letValue(0);
    w.SavedGrandMaster = 0;
    w.GrandMaster = 255 - w.Master->Value();
    w.FlashMaster->letValue(0);
    w.RegMaster->letValue(0);
    w.SubMasterLevel = 255 - w.RegMaster->Value();
    w.FlashLevel = 255 - w.FlashMaster->Value();

    w.SinglePresetMode = 0;
    w.SinglePreset->setPicture(LampOff);
    w.AssignSolo = 0;
    w.Solo->setPicture(LampOff);

    for (int c = 1; c <= 256; ++c)
        w.OutputLevels[c] = 0;

    for (int c = 1; c <= ChannelCount; ++c) {
        w.EditBuffer[c] = 255;
        w.EditBufferB[c] = 255;
        w.SubMix[c] = 0;
        w.PresetA[c] = 0;
        w.PresetB[c] = 0;
        w.PresetMix[c] = 0;
        // Nothing of the submaster side survives the reset either.
        w.MemoryA[c] = 0;
        w.MemoryB[c] = 0;
        w.FlashSave[c] = 0;
        w.ChannelState[c] = ChannelFree;
        w.OutputLevels[c] = 0;
        if (!newShow) w.DMXValue[c]->setBackColor(Qt::black);
    }
    w.ForgetFlashLevels();

    for (int i = 1; i <= 16; ++i) {
        paint(w.EtichA[i], LegendOff);
        paint(w.EtichA[i + 16], LegendOff);
        w.BancoA[i]->letValue(255);
        w.BancoB[i]->letValue(255);
        w.AllLight[i]->setPicture(ChannelKeyOff);
        w.AllLight[i + 16]->setPicture(ChannelKeyOff);
    }

    for (int i = 1; i <= SubmasterCount; ++i) {
        w.PageBtn[i]->setPicture(LampOff);
        w.SubM[i]->letValue(0);
        w.SubOn[i] = 0;
        w.SubMCmd[i]->setPicture(LampOff);
        w.SubLevels[i] = 0;
        w.SubPositions[i] = 0;
        w.SubParkLevels[i] = 255;
    }
    w.SubPositions[25] = 0;

    w.Go->show();
    for (Legend* l :
         {w.Label2[33], w.Label2[34], w.Label116, w.Label2[2], w.Label2[1], w.Label2[22], w.Label2[3]})
        paint(l, LegendOff);

    w.TransferNew->letValue(0);
    w.XfadePosition = 0;
    w.XfadeFrom = 255 - w.TransferNew->Value();
    w.BankALevel = w.XfadeFrom;
    w.TransferPosition = static_cast<std::int16_t>(w.XfadeFrom);
    w.BankBLevel = w.TransferNew->Value();

    w.Transfer->letValue(0);
    w.LiveMemory = 0;
    w.SubFadeFrom = 255 - w.Transfer->Value();
    w.MemoryFadeA = w.SubFadeFrom;
    w.MemoryFadeB = w.Transfer->Value();

    w.ActivePage = 0;
    w.ActiveSubM = 0;
    w.Memo->setPicture(LampOff);
    w.MemReset->setPicture(LampOff);

    w.ZeroShowMemory();
    w.PageChoise_Click(1);
    w.EnterSinglePreset();
    w.PageBtn_Click(1);
}

} // namespace

void Lumivor::InitDesk() {
    resetDesk(*this, false);
}

void Lumivor::InitDesk2() {
    resetDesk(*this, true);
}

void Lumivor::ZeroShowMemory() {
    for (int row = 1; row <= ShowStoredRows; ++row)
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            ShowMemory[row][col] = 0;
}

void Lumivor::Nascondi() {
    SSCommand10->move(twipsToPixels(14220, 870));
    Label2[42]->move(twipsToPixels(14205, 1320));
    Go->move(twipsToPixels(11340, 5490));
    Label2[17]->move(twipsToPixelsX(11350), Label2[17]->y());
    paint(Label2[47], LegendOff);
}

void Lumivor::Form_Load() {
    InitDesk();
    LoadSettings();

    if (Grad == 1) {
        Valori100->setChecked(true);
        Valori255->setChecked(false);
    } else if (Grad == 2) {
        Valori100->setChecked(false);
        Valori255->setChecked(true);
    }
    if (ModoAudio == 1) {
        AudioEnable->setChecked(true);
        AudioEnable2->setChecked(false);
    } else if (ModoAudio == 2) {
        AudioEnable->setChecked(false);
        AudioEnable2->setChecked(true);
    }

    paint(Label2[50], LegendOn);
    Label2[50]->setCaption(LastShowFile);

    selectStoredInterface(*this);

    switch (MonitorColour) {
    case 1:
        OrangeMon_Click();
        break;
    case 2:
        RedMon_Click();
        break;
    case 3:
        GreenMon_Click();
        break;
    case 4:
        BlueMon_Click();
        break;
    case 5:
        YellowMon_Click();
        break;
    default:
        break;
    }

    Nascondi();
    LoadShowFile();
}

bool Lumivor::ShowNotSaved() const {
    return ShowUnsaved == 1 || ShowDiffersFromFile == 1 || (SubEditForm && SubEditForm->EditModified == 1);
}

bool Lumivor::ConfirmDiscard(const QString& question) const {
    return platform::Confirmed(ShowNotSaved() ? NotSavedPrefix + question : question);
}

void Lumivor::ConsoleReset_Click() {
    if (!ConfirmDiscard(ResetQuestion)) return;
    ResetConsole();
}

void Lumivor::ResetConsole() {
    // The reset finishes as one: its yield after InitDesk runs the timers on the
    // fresh desk, and input waits until the interface and the settings are back
    // (a chase started there would re-read the chase file the reset has not yet
    // rewritten), then acts on the reset desk.
    const platform::InputHold hold;
    Tempor->letValue(0);
    LabelsOff();
    {
        output::DeviceLock::Hold devices;
        if (Scelta == SceltaOpenDmx) OpenDmxClose();
        if (Scelta == SceltaVelleman) platform::StopDevice();
    }
    InitDesk();
    platform::yield();
    selectStoredInterface(*this);
    LoadSettings();
    Nascondi();
}

void Lumivor::Form_Unload(std::int16_t& Cancel) {
    Cancel = 1;
    if (ShowNotSaved() && !platform::Confirmed(CloseQuestion)) return;
    closeDeviceAtExit(*this);
    Cancel = 0;
    platform::endProgram(0);
}

void Lumivor::VaiVia_Click() {
    if (ShowNotSaved() && !platform::Confirmed(CloseQuestion)) return;
    closeDeviceAtExit(*this);
    platform::endProgram(0);
}
