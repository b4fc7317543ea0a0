// The "A rst" and "B rst" keys of two-preset mode: a press clears the whole of
// one preset (all 64 channels, not only the group on the faders) and moves that
// row of faders to the bottom; the release only puts the lamp and legend back.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

namespace {

bool resetKeysWork(const Lumivor& w) {
    return w.BusyLock == 0 && w.ChaseState == 0 && w.SinglePresetMode == 0;
}

void resetPreset(Lumivor& w, PictureKey* key, Legend* legend, std::array<Scroller*, 17>& row,
                 Array1<std::int16_t, ChannelCount>& preset) {
    if (!resetKeysWork(w)) return;
    key->setPicture(LampOn);
    legend->setForeColor(QColor(LegendOn));
    // The row's handlers must not act on these writes; the loop below recomputes.
    w.FaderLock = 1;
    for (int i = 1; i <= 16; ++i)
        row[i]->letValue(255);
    for (std::int16_t c = 1; c <= ChannelCount; ++c) {
        preset[c] = 0;
        w.MixPresets(c);
    }
    w.FaderLock = 0;
}

void releaseKey(const Lumivor& w, PictureKey* key, Legend* legend) {
    if (!resetKeysWork(w)) return;
    key->setPicture(LampOff);
    legend->setForeColor(QColor(LegendOff));
}

} // namespace

void Lumivor::SSCommand5_MouseDown(std::int16_t, std::int16_t, float, float) {
    resetPreset(*this, SSCommand5, Label2[48], BancoA, PresetA);
}

void Lumivor::SSCommand5_MouseUp(std::int16_t, std::int16_t, float, float) {
    releaseKey(*this, SSCommand5, Label2[48]);
}

void Lumivor::SSCommand6_MouseDown(std::int16_t, std::int16_t, float, float) {
    resetPreset(*this, SSCommand6, Label115, BancoB, PresetB);
}

void Lumivor::SSCommand6_MouseUp(std::int16_t, std::int16_t, float, float) {
    releaseKey(*this, SSCommand6, Label115);
}
