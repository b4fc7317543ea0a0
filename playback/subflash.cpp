// Submaster flash. In flash mode holding a submaster key puts its stored
// submaster straight onto the free channels, scaled by its fader and the two
// masters; the release mixes the two memory sides again, which the flash never
// touched, so the look that stood before comes back. Flash mode parks the fade
// time at 0 and gives back the time, the page and the selected submaster when
// it ends.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

#include <QColor>

#include <cmath>

namespace {

const QColor FlashHeld(0, 255, 0);

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

// A flash leaves channels with a manual level or a state of their own alone.
bool flashable(const ConsoleState& s, int c) {
    return s.PresetA[c] == 0 && s.ChannelState[c] == ChannelFree;
}

} // namespace

void Lumivor::SubFlash_Click() {
    if (SinglePresetMode == 0 || BusyLock == 1 || ChaseState > 0 || ProgramMode == 1) return;
    if (AssignSub == 1) SottoMast_Click();
    if (SubTimer == 1) MemoTime_Click();

    if (SubFlashMode == 0) {
        SubFlashSavedTime = static_cast<std::int16_t>(Tempor->Value());
        // Accepted: flash mode is not on yet.
        Tempor->letValue(0);
        for (Legend* l : {Label2[8], Label2[47], Label116})
            paint(l, LegendDimmed);
        SubFlashMode = 1;
        SubFlash->setPicture(LampOn);
        paint(Label2[22], LegendOn);
        NextBtn->setPicture(FrameOff);
        SubFlashSavedPage = ActivePage;
        SubFlashSavedSub = ActiveSubM;
        // The submaster on stage stays there; only its lamp goes dark.
        FlashPrevSub = ActiveSubM;
        if (ActiveSubM >= 1 && ActiveSubM <= SubmasterCount) SubMCmd[ActiveSubM]->setPicture(LampOff);
        return;
    }

    SubFlashMode = 0;
    Tempor->letValue(SubFlashSavedTime);
    SubFlash->setPicture(LampOff);
    // The fade-time legend ends grey, also where the handler just painted it.
    for (Legend* l : {Label2[22], Label2[8], Label2[47], Label116})
        paint(l, LegendOff);
    NextBtn->setPicture(FrameOff);
    ActivePage = SubFlashSavedPage;
    PageBtn_Click(ActivePage);
    ActiveSubM = SubFlashSavedSub;
    if (ActiveSubM < 1 || ActiveSubM > SubmasterCount) return;
    // The last release has already put this submaster's look back.
    SubOn[ActiveSubM] = 1;
    SubMCmd[ActiveSubM]->setPicture(LampOn);
}

void Lumivor::SubMCmd_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    if (Index < 1 || Index > SubmasterCount) return;
    if (BusyLock == 1 || SinglePresetMode == 0) return;
    if (Button != PictureKey::LeftButton) return;

    if (SubFlashMode == 1 && ActivePage >= 1 && ActivePage <= PageCount) {
        Label2[34]->setForeColor(FlashHeld);
        SavedFadeTime = FadeTime;
        FadeTime = 0;
        ActiveSubM = Index;
        SubOn[Index] = 1;
        SubFlashHeld = Index;
        SubMCmd[Index]->setPicture(LampFlash);
        SubLevels[Index] = 255 - SubM[Index]->Value();
        const int row = (ActivePage - 1) * SubmasterCount + Index;
        for (int c = 1; c <= ChannelCount; ++c) {
            if (!flashable(*this, c)) continue;
            const double level = static_cast<double>(ShowMemory[row][c] * GrandMaster) / 255.0 *
                                 SubMasterLevel / 255.0 * SubLevels[Index] / 255.0;
            OutputLevels[c] = static_cast<std::uint8_t>(std::nearbyint(level));
        }
    }
    // A chase begin or end is picked by the click that follows; the press lights the key.
    if (ChaseState == 3 || ChaseState == 2) SubMCmd[Index]->setPicture(LampOn);
}

void Lumivor::SubMCmd_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    if (Index < 1 || Index > SubmasterCount) return;
    if (Index == SubFlashHeld && Button == PictureKey::LeftButton && SubFlashMode != 1) {
        // Flash mode ended while the key was held (a chase or link key ended it):
        // the release still takes its flash off the stage.
        SubFlashHeld = 0;
        paint(Label2[34], LegendOff);
        if (Index != ActiveSubM) {
            SubOn[Index] = 0;
            SubMCmd[Index]->setPicture(LampOff);
        }
        for (std::int16_t c = 1; c <= ChannelCount; ++c)
            if (flashable(*this, c)) MixMemory(c);
        return;
    }
    if (BusyLock == 1 || SinglePresetMode != 1 || Button != PictureKey::LeftButton || SubFlashMode != 1)
        return;

    paint(Label2[34], LegendOff);
    SubFlashHeld = 0;
    SubOn[Index] = 0;
    SubMCmd[Index]->setPicture(LampOff);
    if (FlashPrevSub < 1 || FlashPrevSub > SubmasterCount) {
        // Nothing was on stage: the free channels go back to the submaster side's mix.
        ActiveSubM = 0;
        FlashPrevSub = 0;
        for (std::int16_t c = 1; c <= ChannelCount; ++c) {
            if (!flashable(*this, c)) continue;
            EditBuffer[c] = 255;
            MixMemory(c);
        }
    } else {
        SubOn[FlashPrevSub] = 1;
        ActiveSubM = FlashPrevSub;
        SubMCmd[FlashPrevSub]->setPicture(LampOff);
        for (std::int16_t c = 1; c <= ChannelCount; ++c)
            if (flashable(*this, c)) MixMemory(c);
    }
    FadeTime = SavedFadeTime;
}
