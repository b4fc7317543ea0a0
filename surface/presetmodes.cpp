// Single-preset and two-preset modes.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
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
    for (int c = 1; c <= ChannelCount; ++c)
        ChannelState[c] = ChannelFree;
    if (AssignSub == 1) SottoMast_Click();
    HiResTimer9->setEnabled(false);
    HiResTimer10->setEnabled(false);
    for (int c = 1; c <= ChannelCount; ++c) {
        MemoryA[c] = 0;
        PresetA[c] = 0;
        PresetB[c] = 0;
        SubMix[c] = 0;
        PresetMix[c] = 0;
        FlashSave[c] = 0;
        EditBuffer[c] = 255;
        EditBufferB[c] = 255;
    }
    showMenu(File, false);
    showMenu(Edita, false);
    showMenu(Aud, false);
    SinglePresetMode = 0;
    PageChoise[3]->setEnabled(true);
    PageChoise[4]->setEnabled(true);
    paint(Label3[3], LegendOff);
    paint(Label3[4], LegendOff);
    PageChoise_Click(1);
}
