// The flash of the channel keys: while a key is held with the left button its
// channel shows the flash-master level, and with solo mode on every other
// channel but the joystick's goes dark meanwhile; the release puts back what
// the channels had. The flash is written straight into the output buffer.

#include "console/lumivor.h"
#include "console/picturekey.h"

#include <algorithm>
#include <cmath>

namespace {

// The channel a press or release of key Index flashes, with the key it is
// painted on (the upper-row key in two-preset mode); 0 when the key may not flash.
int flashChannel(const Lumivor& w, std::int16_t Index, std::int16_t Button, std::int16_t& key) {
    if (w.FaderLock == 1 || w.ChaseState > 0 || w.BusyLock == 1) return 0;
    if (Index < 1 || Index > 32) return 0;
    key = w.SinglePresetMode == 0 && Index > 16 ? static_cast<std::int16_t>(Index - 16) : Index;
    const int ch = key + w.ChannelOffset;
    if (ch < 1 || ch > ChannelCount) return 0;
    if (Button != PictureKey::LeftButton) return 0;
    if (w.AssignOnOff != 0 || w.AssignSub != 0 || w.AssignPan != 0 || w.AssignTilt != 0) return 0;
    // The joystick channels are never flashed.
    if (w.ChannelState[ch] == ChannelPan || w.ChannelState[ch] == ChannelTilt) return 0;
    return ch;
}

bool soloDarkens(std::uint8_t state) {
    return state == ChannelFree || state == ChannelOn || state == ChannelLinked;
}

} // namespace

void Lumivor::AllLight_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    std::int16_t key = 0;
    const int ch = flashChannel(*this, Index, Button, key);
    if (ch == 0) return;

    if (AssignSolo == 1) {
        for (int c = 1; c <= ChannelCount; ++c) {
            if (!soloDarkens(ChannelState[c])) continue;
            FlashSave[c] = OutputLevels[c];
            OutputLevels[c] = 0;
        }
    } else {
        FlashSave[ch] = OutputLevels[ch];
    }
    ShowChannelKey(key, ChannelOn);
    if (SinglePresetMode == 0) ShowChannelKey(static_cast<std::int16_t>(key + 16), ChannelOn);
    // The masters do not scale the flash.
    OutputLevels[ch] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(double(FlashLevel)), 0.0, 255.0));
}

void Lumivor::AllLight_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    std::int16_t key = 0;
    const int ch = flashChannel(*this, Index, Button, key);
    if (ch == 0) return;

    ShowChannelKey(key, ChannelState[ch]);
    if (SinglePresetMode == 0) ShowChannelKey(static_cast<std::int16_t>(key + 16), ChannelState[ch]);
    OutputLevels[ch] = static_cast<std::uint8_t>(FlashSave[ch]);
    if (AssignSolo == 1) {
        for (int c = 1; c <= ChannelCount; ++c) {
            if (!soloDarkens(ChannelState[c])) continue;
            OutputLevels[c] = static_cast<std::uint8_t>(FlashSave[c]);
            FlashSave[c] = 0;
        }
    }
    FlashSave[ch] = 0;
}
