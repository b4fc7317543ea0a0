// The flash of the channel keys: while a key is held with the left button its
// channel shows the flash-master level, and with solo mode on every other
// channel but the joystick's goes dark meanwhile; the release puts back what
// the channels had. The flash is written straight into the output buffer.
//
// A release undoes exactly what its own press did, whatever changed while the
// key was held (a mode key, a fade that locked the desk, another held key):
// the press remembers the channels it took over, and the release gives each of
// them back its saved level, or to the flash still held over it.

#include "console/lumivor.h"
#include "console/picturekey.h"

#include <algorithm>
#include <cmath>

namespace {

// The channel a press of key Index flashes, with the key it is painted on (the
// upper-row key in two-preset mode); 0 when the key may not flash.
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

std::uint8_t flashLevel(const Lumivor& w) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(double(w.FlashLevel)), 0.0, 255.0));
}

// What the held flashes other than key `except` do to channel c: -1 nothing,
// else the level they hold it at (the flash level, or dark under a solo).
int heldOver(const Lumivor& w, int c, int except) {
    int level = -1;
    for (int k = 1; k <= 32; ++k) {
        const HeldFlash& f = w.HeldFlashes[k];
        if (k == except || f.channel == 0 || !f.covered.test(static_cast<std::size_t>(c))) continue;
        if (f.channel == c) return flashLevel(w);
        level = 0;
    }
    return level;
}

// Key k (1..32) painted by the channel it shows now.
void showKey(Lumivor& w, int k) {
    const bool single = w.SinglePresetMode == 1;
    const int c = w.ChannelOffset + (single || k <= 16 ? k : k - 16);
    if (c >= 1 && c <= ChannelCount) w.ShowChannelKey(static_cast<std::int16_t>(k), w.ChannelState[c]);
}

} // namespace

void Lumivor::AllLight_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    std::int16_t key = 0;
    const int ch = flashChannel(*this, Index, Button, key);
    if (ch == 0 || HeldFlashes[Index].channel != 0) return;

    HeldFlash& flash = HeldFlashes[Index];
    flash.channel = static_cast<std::int16_t>(ch);
    flash.solo = AssignSolo == 1;
    flash.covered.set(static_cast<std::size_t>(ch));
    if (flash.solo)
        for (int c = 1; c <= ChannelCount; ++c)
            if (soloDarkens(ChannelState[c])) flash.covered.set(static_cast<std::size_t>(c));
    for (int c = 1; c <= ChannelCount; ++c) {
        if (c == ch || !flash.covered.test(static_cast<std::size_t>(c))) continue;
        const int held = heldOver(*this, c, Index);
        if (held < 0) FlashSave[c] = OutputLevels[c];
        if (held != flashLevel(*this)) OutputLevels[c] = 0;
    }
    if (heldOver(*this, ch, Index) < 0) FlashSave[ch] = OutputLevels[ch];
    ShowChannelKey(key, ChannelOn);
    if (SinglePresetMode == 0) ShowChannelKey(static_cast<std::int16_t>(key + 16), ChannelOn);
    // The masters do not scale the flash.
    OutputLevels[ch] = flashLevel(*this);
}

void Lumivor::AllLight_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t, float, float) {
    // Only a release of the button that flashed ends it; anything else is refused as before.
    if (Index < 1 || Index > 32 || Button != PictureKey::LeftButton) return;
    const HeldFlash flash = HeldFlashes[Index];
    if (flash.channel == 0) return; // its press was refused, or a reset forgot it
    HeldFlashes[Index] = HeldFlash{};

    showKey(*this, Index);
    if (SinglePresetMode == 0) showKey(*this, Index <= 16 ? Index + 16 : Index - 16);
    for (int c = 1; c <= ChannelCount; ++c) {
        if (!flash.covered.test(static_cast<std::size_t>(c))) continue;
        const int held = heldOver(*this, c, Index);
        if (held >= 0) {
            OutputLevels[c] = static_cast<std::uint8_t>(held);
            continue;
        }
        OutputLevels[c] = static_cast<std::uint8_t>(FlashSave[c]);
        FlashSave[c] = 0;
    }
}
