// The blackout key: a toggle that takes the grand master to 0 and back to the
// level it had, recomputing every channel the grand master scales. Levels put
// on the output directly (keyed, flashed and joystick channels) stay. It is
// refused while a timed fade runs, and it does not lock the desk.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "surface/crossfade.h"
#include "surface/fadelock.h"

namespace {

void paintLetter(Legend* letter, std::int32_t weight, std::int32_t grand, std::int32_t master) {
    letter->setForeColor(QColor(LevelColour(weight, grand, master)));
}

void paintTwoPresetLetters(Lumivor& w) {
    if (w.SinglePresetMode != 0) return;
    paintLetter(w.Label2[36], w.BankALevel, w.GrandMaster, w.MasterALevel);
    paintLetter(w.Label2[35], w.BankBLevel, w.GrandMaster, w.MasterBLevel);
}

void paintSinglePresetLetters(Lumivor& w) {
    if (w.SinglePresetMode != 1) return;
    paintLetter(w.Label2[36], w.MemoryFadeA, w.GrandMaster, w.MasterALevel);
    paintLetter(w.Label2[35], w.MemoryFadeA, w.GrandMaster, w.MasterALevel);
}

void remixPresets(Lumivor& w) {
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        w.MixPresets(c);
}

} // namespace

void Lumivor::BlOutBtn_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (TimedFadeRunning(*this)) {
        BlOutBtn->setPicture(FrameRefused);
        return;
    }
    BlOutBtn->setPicture(FramePressed);

    if (Blackout == 0) {
        Label2[27]->setForeColor(QColor(LegendOn));
        Blackout = 1;
        SavedGrandMaster = GrandMaster;
        GrandMaster = 0;
        paintTwoPresetLetters(*this);
        remixPresets(*this);
        SubMasterLevel = 255 - RegMaster->Value();
        if (ActiveSubM > 0) {
            // The submaster on stage follows the grand master; the readout stays.
            SubReadoutMute = 1;
            SubM_Scroll(ActiveSubM);
            SubReadoutMute = 0;
        }
        paintSinglePresetLetters(*this);
    } else if (Blackout == 1) {
        Blackout = 0;
        Label2[27]->setForeColor(QColor(LegendOff));
        // The level in force before, whatever the fader shows now.
        GrandMaster = SavedGrandMaster;
        paintTwoPresetLetters(*this);
        remixPresets(*this);
        SubMasterLevel = 255 - RegMaster->Value();
        if (ActiveSubM > 0) {
            SubReadoutMute = 1;
            SubM_Scroll(ActiveSubM);
            MasterB_Scroll(); // the linked channels, under the link master's own rules
            SubReadoutMute = 0;
        }
        paintSinglePresetLetters(*this);
    }
}

void Lumivor::BlOutBtn_MouseUp(std::int16_t, std::int16_t, float, float) {
    if (TimedFadeRunning(*this)) {
        BlOutBtn->setPicture(FrameOff);
        return;
    }
    if (Blackout == 0) {
        BlOutBtn->setPicture(FrameOff);
        BlackoutLatched = 0;
    } else if (Blackout == 1) {
        BlOutBtn->setPicture(FrameOn);
        BlackoutLatched = 1;
    }
}
