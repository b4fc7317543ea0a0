// The 24 submaster faders and the two keys that move them all at once.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "surface/fadelock.h"

#include <QColor>

#include <cmath>

void Lumivor::SubM_Scroll(std::int16_t Index) {
    if (Index < 1 || Index > SubmasterCount) return;
    if (SinglePresetMode != 1) return;
    if (SubmasterMovesLocked(*this)) return;
    if (AssignSub == 1) return;

    const int v = SubM[Index]->Value();
    const std::int32_t scaled = (255 - v) * SubMasterLevel;
    SubLevels[Index] = static_cast<std::int32_t>(std::nearbyint(scaled / 255.0 * GrandMaster / 255.0));
    if (ChaseState == 0 || (ChaseState == 1 && FadeTime == 0))
        SubPositions[Index] = static_cast<std::int16_t>(v);

    if (SubOn[Index] >= 1) {
        for (std::int16_t ch = 1; ch <= ChannelCount; ++ch) {
            if (ChannelState[ch] != ChannelFree) continue;
            const bool sideB = LiveMemory == 255;
            if (!sideB && LiveMemory != 0) continue;
            const std::int32_t stored = 255 - (sideB ? EditBufferB[ch] : EditBuffer[ch]);
            const auto x = static_cast<std::int32_t>(std::nearbyint(stored * SubLevels[Index] / 255.0));
            (sideB ? MemoryB[ch] : MemoryA[ch]) = x;
            SubMix[ch] = static_cast<std::int16_t>(x);
            if (x >= PresetMix[ch]) MixMemory(ch);
        }
    }
    if (SubReadoutMute == 0) ShowLevelReadout(SubLevels[Index], QStringLiteral("S") + QString::number(Index));
}

namespace {

// "subm all" and "subm reset" act in single-preset mode, with the left
// button, while no fade, recall or chase holds the desk.
bool allKeysAct(const ConsoleState& s, std::int16_t Button) {
    return s.SinglePresetMode == 1 && Button == PictureKey::LeftButton && s.BusyLock != 1 &&
           s.ChaseState <= 0;
}

// Each write runs the fader's handler before the next, so the readout ends on
// the last submaster.
void pressAllKey(Lumivor& w, PictureKey* key, Legend* legend, int position) {
    for (int i = 1; i <= SubmasterCount; ++i)
        w.SubM[i]->letValue(position);
    key->setPicture(LampOn);
    legend->setForeColor(QColor(LegendOn));
}

void releaseAllKey(PictureKey* key, Legend* legend) {
    key->setPicture(LampOff);
    legend->setForeColor(QColor(LegendOff));
}

} // namespace

void Lumivor::SubAll_MouseDown(std::int16_t Button, std::int16_t, float, float) {
    if (allKeysAct(*this, Button)) pressAllKey(*this, SubAll, Label2[1], 0);
}

void Lumivor::SubAll_MouseUp(std::int16_t Button, std::int16_t, float, float) {
    if (allKeysAct(*this, Button)) releaseAllKey(SubAll, Label2[1]);
}

void Lumivor::SubReset_MouseDown(std::int16_t Button, std::int16_t, float, float) {
    if (allKeysAct(*this, Button)) pressAllKey(*this, SubReset, Label2[2], 255);
}

void Lumivor::SubReset_MouseUp(std::int16_t Button, std::int16_t, float, float) {
    if (allKeysAct(*this, Button)) releaseAllKey(SubReset, Label2[2]);
}
