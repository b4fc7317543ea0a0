// The A/B crossfade of two-preset mode: Go moves the output from the live
// preset to the other one, at once (CutAB) when the A/B time is 0, otherwise
// as a timed linear fade (FadeAB) whose step timer moves the weights one unit
// per tick, 256 ticks in all. The crossfade indicators show each side's level
// by their colour.

#include "surface/crossfade.h"

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"

#include <algorithm>
#include <cmath>

QRgb LevelColour(std::int32_t a, std::int32_t b, std::int32_t c) {
    const double ab = static_cast<double>(a * b) / 255.0;
    const auto channel = [](double v) { return static_cast<int>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
    return qRgb(channel(ab * c / 255.0), channel(ab * c / 510.0), 0);
}

namespace {

bool goAccepted(const Lumivor& w) {
    const int crossfader = w.TransferNew->Value();
    if (crossfader > 0 && crossfader < 255) return false;
    return w.SinglePresetMode != 1 && w.BusyLock != 1 && w.ChaseState < 1;
}

void remixAll(Lumivor& w) {
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        w.MixPresets(c);
}

} // namespace

void Lumivor::Go_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (!goAccepted(*this)) return;
    Go->setPicture(FrameOn);
}

void Lumivor::Go_MouseUp(std::int16_t, std::int16_t, float, float) {
    if (!goAccepted(*this)) return;
    GoPressed = 0;
    Label2[17]->setForeColor(QColor(LegendOff));
    Go->setPicture(LampOff);
}

void Lumivor::Go_Click() {
    if (!goAccepted(*this)) return;
    GoPressed = 1;
    Label2[17]->setForeColor(QColor(XfadeTime != 0 ? LegendLocked : LegendOn));
    if (XfadeTime == 0) CutAB();
    if (XfadeTime > 0) FadeAB();
}

void Lumivor::CutAB() {
    // Only from a preset that is fully live; Go never calls it otherwise.
    if (XfadePosition != 0 && XfadePosition != 255) return;
    XfadeRunning = 1;
    BusyLock = 1;

    std::int16_t next = 0;
    if (XfadePosition == 0) {
        BankBLevel = 255;
        BankALevel = 0;
        TransferPosition = 0;
        next = 255;
    } else {
        BankALevel = 255;
        TransferPosition = 255;
        BankBLevel = 0;
        next = 0;
    }
    Label2[36]->setForeColor(QColor(LevelColour(BankALevel, GrandMaster, MasterALevel)));
    Label2[35]->setForeColor(QColor(LevelColour(BankBLevel, GrandMaster, MasterBLevel)));
    remixAll(*this);

    XfadePosition = next;
    TransferNew->letValue(next); // its handler ignores this while the desk is busy
    Transfer->letValue(BankBLevel);

    XfadeRunning = 0;
    BusyLock = 0;
}

void Lumivor::FadeAB() {
    if (XfadePosition != 0 && XfadePosition != 255) return;
    XfadeRunning = 1;
    BusyLock = 1;
    LabelsOn();

    // The weights start on the live side.
    const std::int32_t p = XfadePosition;
    XfadeFrom = 255 - p;
    XfadeTo = p;
    BankALevel = 255 - p;
    TransferPosition = static_cast<std::int16_t>(255 - p);
    BankBLevel = p;
    XfadeStep = 0;
    XfadeSeconds = 0;
    Label4[0]->setCaption(QStringLiteral("0"));
    HiResTimer11->setEnabled(true);
    HiResTimer3->setEnabled(true);

    // Recompute continuously and wait for the next event between passes; the step
    // timer counts the ticks. A console reset, New Show or the end of the program
    // leaves at once, stopping the fade's timers (New Show leaves timers as they are).
    const platform::AbortWatch abort;
    // Its timers stop, and the synchroniser holds the faders once more for a
    // move refused in its last moments.
    const auto end = [this] {
        HiResTimer11->setEnabled(false);
        HiResTimer3->setEnabled(false);
        HoldFadersOnce = 1;
    };
    while (XfadeStep < 256) {
        remixAll(*this);
        platform::waitForEvent();
        if (abort.raised()) return end();
    }

    end();
    XfadePosition = XfadePosition == 255 ? 0 : 255;
    XfadeRunning = 0;
    BusyLock = 0;
    LabelsOff();
}

void Lumivor::HiResTimer11_Timer() {
    if (FadesPaused != 0) return;
    ++XfadeStep;
    if (XfadeRunning == 1) {
        if (XfadeFrom > XfadeTo) {
            TransferPosition = static_cast<std::int16_t>(std::max(TransferPosition - 1, 0));
            BankALevel = std::max(BankALevel - 1, 0);
        } else if (XfadeFrom < XfadeTo) {
            TransferPosition = static_cast<std::int16_t>(std::min(TransferPosition + 1, 255));
            BankALevel = std::min(BankALevel + 1, 255);
        }
        BankBLevel = 255 - BankALevel;
        if (XfadeTime > 0) Transfer->letValue(255 - TransferPosition);
    }
    Label2[36]->setForeColor(QColor(LevelColour(TransferPosition, GrandMaster, MasterALevel)));
    Label2[35]->setForeColor(QColor(LevelColour(255 - TransferPosition, GrandMaster, MasterBLevel)));
}
