// The manual A/B crossfader of two-preset mode. With an A/B time of 0 it
// blends presets A and B by hand; with a time above 0 Go fades and a touch of
// the crossfader only flips which preset counts as live.

#include "surface/crossfade.h"

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

#include <cmath>

void Lumivor::TransferNew_Scroll() {
    if (FaderLock == 1 || BusyLock == 1 || SinglePresetMode == 1 || (ChaseState == 1 && FadeTime > 0)) return;

    if (XfadeTime == 0) {
        const std::int32_t v = TransferNew->Value();
        TransferPosition = static_cast<std::int16_t>(255 - v);
        BankALevel = 255 - v;
        BankBLevel = v;
        XfadePosition = static_cast<std::int16_t>(v);
        XfadeFrom = 255 - v;
        Label2[36]->setForeColor(QColor(LevelColour(GrandMaster, BankALevel, MasterALevel)));
        Label2[35]->setForeColor(QColor(LevelColour(GrandMaster, BankBLevel, MasterBLevel)));
        for (std::int16_t c = 1; c <= ChannelCount; ++c)
            MixPresets(c);
    } else if (XfadeTime > 0) {
        // The timed crossfade owns the weights; the next Go starts from the other side.
        if (XfadePosition == 0) {
            XfadePosition = 255;
            return;
        }
        if (XfadePosition == 255) {
            XfadePosition = 0;
            return;
        }
    }

    if (XfadeTime == 0)
        ShowLevelReadout(XfadeFrom, QStringLiteral("CRS"));
    else
        ReadoutValue =
            Grad == 2 ? XfadeFrom : static_cast<std::int32_t>(std::nearbyint(XfadeFrom * 100.0 / 255.0));

    // Between its ends the crossfader locks Go, the preset-mode key and the fade time.
    const bool atAnEnd = BankALevel >= 255 || BankALevel < 1;
    Label2[32]->setForeColor(QColor(atAnEnd ? LegendOn : LegendLocked));
    SinglePreset->setPicture(atAnEnd ? LampOn : LampOff);
    Go->setPicture(LampOff);
    Label2[17]->setForeColor(QColor(atAnEnd ? LegendOff : LegendLocked));
    Label2[8]->setForeColor(QColor(atAnEnd ? LegendOff : LegendLocked));
}
