// The five key modes of the channel keys: on/off, pan, tilt, solo and link.
// At most one is on: each mode key first switches off, through their own
// keys, the other modes that are on, then toggles its own. Switching a mode
// changes no channel, except link, which hands the free channels to the
// selected submaster and takes them back.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"

namespace {

// The mode keys refuse while a fade or recall holds the desk, in programming
// mode and while a chase runs or is being defined.
bool modeKeysRefuse(const Lumivor& w) {
    return w.BusyLock == 1 || w.ProgramMode == 1 || w.ChaseState != 0;
}

// Flips a mode flag and shows it on the mode key and its legend.
template <typename Flag> void toggleMode(Flag& flag, PictureKey* key, Legend* legend) {
    const bool on = flag == 0;
    flag = on ? 1 : 0;
    key->setPicture(on ? LampOn : LampOff);
    legend->setForeColor(QColor(on ? LegendOn : LegendOff));
}

} // namespace

void Lumivor::OnOffBtn_Click() {
    if (modeKeysRefuse(*this)) return;
    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignSub == 1) SottoMast_Click();
    toggleMode(AssignOnOff, OnOffBtn, Label2[57]);
}

void Lumivor::Pan_Click() {
    if (modeKeysRefuse(*this)) return;
    if (AssignOnOff == 1) OnOffBtn_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignTilt == 1) Tilt_Click();
    toggleMode(AssignPan, Pan, Label2[30]);
}

void Lumivor::Tilt_Click() {
    if (modeKeysRefuse(*this)) return;
    if (AssignOnOff == 1) OnOffBtn_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignPan == 1) Pan_Click();
    toggleMode(AssignTilt, Tilt, Label2[59]);
}

void Lumivor::Solo_Click() {
    if (modeKeysRefuse(*this)) return;
    if (AssignOnOff == 1) OnOffBtn_Click();
    if (AssignSub == 1) SottoMast_Click();
    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    toggleMode(AssignSolo, Solo, Label2[29]);
}

void Lumivor::SottoMast_Click() {
    // Link needs single-preset mode and a selected submaster with it and the
    // submaster master at full, also to be switched off.
    if (modeKeysRefuse(*this) || SinglePresetMode != 1) return;
    if (ActiveSubM < 1 || ActiveSubM > SubmasterCount) return;
    if (RegMaster->Value() != 0 || SubM[ActiveSubM]->Value() != 0) return;
    // Switching link on or off finishes as one: its fader writes yield, and a second
    // link click or a channel key arriving there waits until link mode stands.
    const platform::InputHold hold;

    if (AssignOnOff == 1) OnOffBtn_Click();
    if (AssignSolo == 1) Solo_Click();
    if (AssignPan == 1) Pan_Click();
    if (AssignTilt == 1) Tilt_Click();
    if (SubFlashMode == 1) SubFlash_Click();

    if (AssignSub == 1) {
        LinkActive = 0;
        for (int c = 1; c <= ChannelCount; ++c)
            if (ChannelState[c] == ChannelLinked) ChannelState[c] = ChannelFree;
        // Reloads the shown faders from the presets and repaints the keys.
        PageChoise_Click(ChannelGroup);
        AssignSub = 0;
        SottoMast->setPicture(LampOff);
        Label2[51]->setForeColor(QColor(LegendOff));
        return;
    }

    // Ending flash mode gives back the submaster selected before it, which may
    // be none or one below full: link then stays off, as the key's guard has it.
    if (ActiveSubM < 1 || ActiveSubM > SubmasterCount || SubM[ActiveSubM]->Value() != 0) return;

    AssignSub = 1;
    SottoMast->setPicture(LampOn);
    Label2[51]->setForeColor(QColor(LegendOn));
    // Channels on, on the joystick or lit by the bank faders stay out of the link.
    for (int c = 1; c <= ChannelCount; ++c)
        if (ChannelState[c] == ChannelFree && PresetA[c] == 0) ChannelState[c] = ChannelLinked;
    for (int k = 1; k <= 32; ++k) {
        const int c = ChannelOffset + k;
        if (c < 1 || c > ChannelCount || ChannelState[c] != ChannelLinked) continue;
        ShowChannelKey(static_cast<std::int16_t>(k), ChannelLinked);
        // The bank handler takes the position as the channel's level in the submaster.
        (k <= 16 ? BancoA[k] : BancoB[k - 16])->letValue(EditBuffer[c]);
    }
    LinkActive = 1;
}
