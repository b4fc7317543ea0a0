// The 24 submaster faders.

#include "console/lumivor.h"
#include "fader/scroller.h"

#include <cmath>

void Lumivor::SubM_Scroll(std::int16_t Index) {
    if (Index < 1 || Index > SubmasterCount) return;
    if (SinglePresetMode != 1) return;
    if (BusyLock == 1 && (FadeTime > 0 || XfadeTime > 0)) return;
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
