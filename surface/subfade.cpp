// The submaster side's transition: the recall engine fills the two sides
// MemoryA and MemoryB and names the side to move to in LiveMemory; the
// weights MemoryFadeA and MemoryFadeB then move at once (fade time 0) or one
// unit per tick of the step timer, 256 ticks in all, while the fade loop
// recomputes the free channels. The seconds counter shows the elapsed time of
// either timed fade.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"

#include <algorithm>

namespace {

// Channels with a manual preset level of their own are left to their faders.
void mixFreeChannels(Lumivor& w, bool skipLinked) {
    for (std::int16_t c = 1; c <= ChannelCount; ++c) {
        if (w.PresetA[c] != 0) continue;
        if (skipLinked && w.ChannelState[c] == ChannelLinked) continue;
        w.MixMemory(c);
    }
}

} // namespace

void Lumivor::StartSubTransition() {
    if (ActiveSubM < 1) return;
    if (FadeTime == 0) {
        MemoryFadeA = 255 - LiveMemory;
        MemoryFadeB = LiveMemory;
        mixFreeChannels(*this, true);
    } else if (FadeTime > 0) {
        FadeSub();
    }
}

void Lumivor::FadeSub() {
    HiResTimer1->setEnabled(true);
    HiResTimer3->setEnabled(true);
    SubFadeStep = 0;
    SubFadeSeconds = 0;
    Label4[0]->setCaption(QStringLiteral("0"));
    SubFadeTo = 255 - LiveMemory;
    MemoryFadeA = SubFadeFrom;
    MemoryFadeB = SubFadeTo;

    // Recompute, then wait for the next event; the step timer counts the ticks.
    // A console reset, New Show or the end of the program leaves at once; the
    // fade's timers stop with it (New Show leaves the timers as they are).
    const platform::AbortWatch abort;
    // Its timers stop, and the synchroniser holds the faders once more for a
    // move refused in its last moments.
    const auto end = [this] {
        HiResTimer1->setEnabled(false);
        HiResTimer3->setEnabled(false);
        HoldFadersOnce = 1;
    };
    while (SubFadeStep < 256) {
        mixFreeChannels(*this, false); // MixMemory itself skips all but free channels
        platform::waitForEvent();
        if (abort.raised()) return end();
    }

    SubFadeFrom = SubFadeTo = 255 - LiveMemory;
    end();
}

void Lumivor::HiResTimer1_Timer() {
    if (FadesPaused == 0) {
        ++SubFadeStep;
        if (SubFadeRunning == 1) {
            if (SubFadeFrom > SubFadeTo)
                MemoryFadeA = std::max(MemoryFadeA - 1, 0);
            else if (SubFadeFrom < SubFadeTo)
                MemoryFadeA = std::min(MemoryFadeA + 1, 255);
            MemoryFadeB = 255 - MemoryFadeA;
        }
    }

    // In link mode the bank faders of the free channels follow their output,
    // also while paused; the bank handlers leave their link edit alone meanwhile.
    // A bank handler may yield, so the mode is read again for every pair.
    FadeBankLock = 1;
    for (int i = 1; i <= 16 && AssignSub == 1 && SinglePresetMode == 1; ++i) {
        const int b = ChannelOffset + i + 16;
        const int a = ChannelOffset + i;
        if (b <= ChannelCount && ChannelState[b] == ChannelFree) BancoB[i]->letValue(255 - OutputLevels[b]);
        if (a <= ChannelCount && ChannelState[a] == ChannelFree) BancoA[i]->letValue(255 - OutputLevels[a]);
    }
    FadeBankLock = 0;
}

void Lumivor::HiResTimer3_Timer() {
    if (FadesPaused == 1) return;
    if (SubFadeRunning == 1) {
        ++SubFadeSeconds;
        Label4[0]->setCaption(QString::number(SubFadeSeconds));
    }
    if (XfadeRunning == 1) {
        ++XfadeSeconds;
        Label4[0]->setCaption(QString::number(XfadeSeconds));
    }
}
