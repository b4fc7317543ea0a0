// Single-preset and two-preset modes.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "playback/chaseinterval.h"
#include "surface/crossfade.h"

#include <QAction>
#include <QMenu>

namespace {

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

void showMenu(QMenu* menu, bool visible) {
    menu->menuAction()->setVisible(visible);
}

} // namespace

// The key switches between the two modes; it is refused while the desk is busy,
// a chase runs or submasters are being programmed.
void Lumivor::SinglePreset_Click() {
    if (BusyLock == 1 || ChaseState != 0 || ProgramMode == 1) return;
    if (SinglePresetMode == 0)
        EnterSinglePreset();
    else if (SinglePresetMode == 1)
        LeaveSinglePreset();
}

void Lumivor::EnterSinglePreset() {
    if (BusyLock == 1 || ChaseState == 1 || ProgramMode == 1 || (BankALevel > 0 && BankALevel < 255)) return;

    showMenu(File, true);
    showMenu(Edita, true);
    showMenu(Aud, true);
    Tempor->letValue(0);
    for (int c = 1; c <= ChannelCount; ++c) {
        ChannelState[c] = ChannelFree;
        ShowMemory[ShowRecallRow][c] = 0;
    }
    HiResTimer9->setEnabled(false);
    HiResTimer10->setEnabled(false);
    Edita->menuAction()->setEnabled(true);

    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignOnOff == 1) OnOffBtn_Click();

    paint(Label2[42], LegendOff);
    for (int k = 1; k <= ChaseCount; ++k)
        paint(Label8[k], LegendOff);
    paint(Label2[33], LegendOff);
    Label2[45]->hide();
    Label2[11]->show();
    MasterB->letValue(0);
    for (Legend* l : {Label2[1], Label2[2], Label2[22], Label116, Label2[47], Label2[34], Label2[8]})
        paint(l, LegendOff);
    PageChoise_Click(1);

    if (AssignSub == 0 && ActiveSubM == 0) paint(Label2[51], LegendReady);
    if (ActiveSubM > 0) {
        paint(Label2[51], AssignSub == 1 ? LegendOn : LegendOff);
        paint(Label7, LegendOff);
    }

    // Both bank resets, as a left-button press and release of each key.
    SSCommand5_MouseDown(1, 0, 0, 0);
    SSCommand6_MouseDown(1, 0, 0, 0);
    SSCommand5_MouseUp(1, 0, 0, 0);
    SSCommand6_MouseUp(1, 0, 0, 0);

    paint(Label2[32], LegendOff);
    SinglePreset->setPicture(LampOff);
    Go->setPicture(LampOff);
    paint(Label2[17], LegendReady);
    paint(Label2[45], LegendReady);
    paint(Label2[32], LegendOff);

    FaderLock = 1;
    SinglePresetMode = 1;

    CurrentChaseRate = static_cast<std::int16_t>(Rate->Value());
    ChaseTimer->setInterval(chaseInterval(CurrentChaseRate));

    Label2[35]->setCaption(QStringLiteral("A"));
    Label2[36]->setCaption(QStringLiteral("A"));
    for (Legend* l : {Label3[3], Label3[4], Label2[46], Label115, Label2[48]})
        paint(l, LegendReady);
    paint(Label2[15], LegendOff);
    paint(Label2[26], ActiveSubM != 0 ? LegendOff : LegendReady);
    SinglePreset->setPicture(LampOff);

    SavedXfadeTime = XfadeTime;
    XfadeTime = 0;
    for (int i = 1; i <= 16; ++i) {
        EtichA[i]->setCaption(QString::number(i + ChannelOffset));
        EtichA[i + 16]->setCaption(QString::number(i + ChannelOffset + 16));
    }
    Transfer->letValue(0);
    TransferNew->letValue(0);
    LiveMemory = 0;
    XfadePosition = 0;
    for (int c = 1; c <= ChannelCount; ++c) {
        EditBufferB[c] = 255;
        PresetB[c] = 0;
    }
    // The B row has 16 faders whatever the channel group; the group offset never indexes it.
    for (int i = 1; i <= 16; ++i)
        BancoB[i]->letValue(255);
    PageChoise[3]->setEnabled(false);
    PageChoise[4]->setEnabled(false);
    PageChoise_Click(1);

    XfadeTime = SavedXfadeTime;
    BankALevel = 255;
    TransferPosition = 255;
    FaderLock = 0;
    PageBtn_Click(1);
    const QColor letter(LevelColour(GrandMaster, MemoryFadeA, MasterALevel));
    Label2[36]->setForeColor(letter);
    Label2[35]->setForeColor(letter);
}

void Lumivor::LeaveSinglePreset() {
    if (ChaseState == 1) return;
    // A submaster that is on is released first, with the fade time in force.
    const platform::AbortWatch abort;
    if (ActiveSubM > 0) SubMCmd_Click(ActiveSubM);
    // A console reset at a yield of a timed release set the desk afresh (and a
    // chase may have started on it): the switch does not go on over it.
    if (abort.raised() || ChaseState == 1) return;
    // From here the switch finishes as one: its bank fader writes yield, and input
    // arriving there (a submaster key, a channel key) waits until two-preset mode stands.
    const platform::InputHold hold;
    Label1->setCaption(QString());
    Label6->setCaption(QString());
    showMenu(File, false);
    showMenu(Edita, false);
    showMenu(Aud, false);
    if (SubFlashMode == 1) SubFlash_Click();
    Tempor->letValue(0);
    paint(Label2[33], LegendReady);
    ActiveSubM = 0;
    for (int i = 1; i <= 16; ++i) {
        BancoA[i]->letValue(255);
        BancoB[i]->letValue(255);
    }
    HiResTimer9->setEnabled(false);
    HiResTimer10->setEnabled(false);
    ForgetFlashLevels();
    for (std::int16_t c = 1; c <= ChannelCount; ++c) {
        PresetA[c] = 0;
        PresetB[c] = 0;
        FlashSave[c] = 0;
        MemoryA[c] = 0;
        PresetMix[c] = 0;
        SubMix[c] = 0;
        EditBuffer[c] = 255;
        EditBufferB[c] = 255;
        // Mixed while the channel still has its old state.
        MixPresets(c);
        MixMemory(c);
        for (int row = 577; row <= ShowRecallRow; ++row)
            ShowMemory[row][c] = 0;
        ChannelState[c] = ChannelFree;
    }
    Edita->menuAction()->setEnabled(false);
    for (int k = 1; k <= ChaseCount; ++k)
        paint(Label8[k], LegendReady);
    Label2[45]->show();
    Label2[11]->hide();

    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignOnOff == 1) OnOffBtn_Click();
    // The link key refuses once no submaster is selected; its lamp then stays lit.
    if (AssignSub == 1) SottoMast->setPicture(LampOn);
    paint(Label2[51], LegendReady);
    Tempor->letValue(0);
    for (Legend* l : {Label2[1], Label2[2], Label2[22], Label116, Label2[47], Label2[34], Label7})
        paint(l, LegendReady);

    SinglePresetMode = 0;

    paint(Label2[32], LegendOn);
    SinglePreset->setPicture(LampOn);
    Go->setPicture(LampOff);
    paint(Label2[17], LegendOff);
    paint(Label2[45], LegendOff);
    MasterB->letValue(0);
    for (Legend* l : {Label115, Label2[48], Label3[3], Label3[4], Label2[45]})
        paint(l, LegendOff);
    paint(Label2[26], LegendReady);

    SavedXfadeTime = XfadeTime;
    SavedFadeTime = FadeTime;
    FadeTime = 0;
    XfadeTime = 0;
    Transfer->letValue(LiveMemory);
    SubFadeFrom = 255 - Transfer->Value();
    TransferNew->letValue(XfadePosition);
    XfadeFrom = 255 - TransferNew->Value();
    Go->show();
    Label2[35]->setCaption(QStringLiteral("B"));
    for (int c = 1; c <= ChannelCount; ++c) {
        EditBufferB[c] = 255;
        PresetB[c] = 0;
    }
    XfadeTime = SavedXfadeTime;
    FadeTime = SavedFadeTime;
    FaderLock = 0;
    Label2[35]->setForeColor(QColor(LevelColour(GrandMaster, MemoryFadeB, MasterBLevel)));

    if (XfadeTime == 0) {
        Transfer->hide();
        TransferNew->show();
        paint(Label2[46], LegendOff);
    } else {
        Transfer->show();
        TransferNew->hide();
        paint(Label2[46], LegendReady);
    }
    paint(Label2[42], LegendReady);
    PageChoise[3]->setEnabled(true);
    PageChoise[4]->setEnabled(true);
    for (int i = 1; i <= SubmasterCount; ++i) {
        PageBtn[i]->setPicture(LampOff);
        SubLevels[i] = 255;
        SubMCmd[i]->setPicture(LampOff);
        SubOn[i] = 0;
    }
    PageChoise_Click(1);
}
