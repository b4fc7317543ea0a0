// The 32 channel keys: a click acts by the key mode that is on (on/off, pan,
// tilt, link); this file holds the dispatch, switching a channel on and off
// in both layouts and giving a linked channel back. A key always acts on the
// channel shown above it: key k is channel ChannelOffset + k in single-preset
// mode; in two-preset mode keys k and k + 16 are both channel ChannelOffset + k.

#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t roundToByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

std::int32_t roundToInt32(double v) {
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

std::int16_t roundToInt16(double v) {
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// The channel of single-preset key Index, or 0 when the key or channel does not exist.
int wideChannel(const Lumivor& w, std::int16_t Index) {
    const int c = w.ChannelOffset + Index;
    return Index >= 1 && Index <= 32 && c >= 1 && c <= ChannelCount ? c : 0;
}

// The same for upper-row key Index (1..16) of two-preset mode.
int upperChannel(const Lumivor& w, std::int16_t Index) {
    const int c = w.ChannelOffset + Index;
    return Index >= 1 && Index <= 16 && c >= 1 && c <= ChannelCount ? c : 0;
}

} // namespace

void Lumivor::AllLight_Click(std::int16_t Index) {
    if (FaderLock == 1 || ChaseState > 0 || BusyLock == 1) return;
    if (Index < 1 || Index > 32) return;

    // Flags are read just before each call: a call may switch a mode. In link
    // mode the click changes nothing: the link key links and frees the channels.
    if (SinglePresetMode == 1) {
        if (AssignOnOff == 1) KeyOnOffWide(Index);
        if (AssignPan == 1) KeyPanWide(Index);
        if (AssignTilt == 1) KeyTiltWide(Index);
    }
    if (SinglePresetMode == 0) {
        const bool upper = Index <= 16;
        if (AssignOnOff == 1) upper ? KeyOnOff(Index) : KeyOnOffB(Index);
        if (AssignPan == 1) upper ? KeyPan(Index) : KeyPanB(Index);
        if (AssignTilt == 1) upper ? KeyTilt(Index) : KeyTiltB(Index);
    }
    // Solo and no mode: the flash ran on the press and ended on the release.
}

void Lumivor::KeyOnOffWide(std::int16_t Index) {
    const int ch = wideChannel(*this, Index);
    if (ch == 0 || ChaseState != 0) return;
    const std::uint8_t state = ChannelState[ch];

    if (state == ChannelFree) {
        ChannelState[ch] = ChannelOn;
        ShowChannelKey(Index, ChannelOn);
        // The live submaster side takes full level.
        if (LiveMemory == 0) MemoryA[ch] = 255;
        if (LiveMemory == 255) MemoryB[ch] = 255;
        MixMemoryOn(static_cast<std::int16_t>(ch));
        return;
    }
    if (state != ChannelOn) return; // linked and joystick channels are not switched

    ChannelState[ch] = ChannelFree;
    ShowChannelKey(Index, ChannelFree);

    // The live submaster side goes back to the selected submaster's level.
    const int sub = ActiveSubM >= 1 && ActiveSubM <= SubmasterCount ? ActiveSubM : 0;
    if (sub > 0) {
        const std::int32_t product = (255 - SubM[sub]->Value()) * SubMasterLevel;
        SubLevels[sub] = roundToInt32(static_cast<double>(product) / 255.0 * GrandMaster / 255.0);
        const int row = (ActivePage - 1) * SubmasterCount + sub;
        if (row >= 1 && row <= ShowStoredRows) {
            EditBuffer[ch] = 255 - ShowMemory[row][ch];
            EditBufferB[ch] = 255 - ShowMemory[row][ch];
        }
    }
    // With no submaster selected the factor is SubLevels(0), which stays 0.
    if (LiveMemory == 255) {
        const double level = static_cast<double>((255 - EditBufferB[ch]) * SubLevels[sub]) / 255.0;
        MemoryB[ch] = roundToInt32(level);
        SubMix[ch] = roundToInt16(level);
        MixMemory(static_cast<std::int16_t>(ch));
    }
    if (LiveMemory == 0) {
        const double level = static_cast<double>((255 - EditBuffer[ch]) * SubLevels[sub]) / 255.0;
        MemoryA[ch] = roundToInt32(level);
        SubMix[ch] = roundToInt16(level);
        MixMemory(static_cast<std::int16_t>(ch));
    }
    if (MemoryA[ch] == 0 && PresetA[ch] == 0) OutputLevels[ch] = 0;
    // The preset side is not recomputed: the synchroniser held the bank fader at 0.
}

void Lumivor::KeySubAssign(std::int16_t Index) {
    const int ch = wideChannel(*this, Index);
    if (ch == 0 || ActiveSubM == 0 || LinkActive == 1 || ChaseState != 0) return;
    // Only gives a linked channel back; the link key itself links channels.
    if (ChannelState[ch] != ChannelLinked) return;

    ChannelState[ch] = ChannelFree;
    ShowChannelKey(Index, ChannelFree);
    const std::uint8_t lock = FaderLock;
    FaderLock = 1;
    (Index <= 16 ? BancoA[Index] : BancoB[Index - 16])->letValue(255 - PresetA[ch]);
    FaderLock = lock;

    // The channel keeps what it outputs now, as its submaster-side level.
    EditBuffer[ch] = 255 - OutputLevels[ch];
    MemoryA[ch] = OutputLevels[ch];
    SubMix[ch] = OutputLevels[ch];
    if (PresetA[ch] > MemoryA[ch]) MixPresets(static_cast<std::int16_t>(ch));
}

void Lumivor::KeyOnOff(std::int16_t Index) {
    const int ch = upperChannel(*this, Index);
    if (ch == 0 || ChaseState != 0) return;
    const auto twin = static_cast<std::int16_t>(Index + 16);
    const std::uint8_t state = ChannelState[ch];

    if (state == ChannelFree) {
        // On at the grand-master level of this moment; the level engine leaves it there.
        ChannelState[ch] = ChannelOn;
        SubMix[ch] = 0;
        PresetA[ch] = 0;
        PresetB[ch] = 0;
        OutputLevels[ch] = roundToByte(static_cast<double>(GrandMaster * 255) / 255.0);
        ShowChannelKey(Index, ChannelOn);
        ShowChannelKey(twin, ChannelOn);
        return;
    }
    if (state != ChannelOn) return;

    ChannelState[ch] = ChannelFree;
    ShowChannelKey(Index, ChannelFree);
    ShowChannelKey(twin, ChannelFree);
    if (PresetA[ch] > MemoryA[ch] || PresetB[ch] > MemoryA[ch]) MixPresets(static_cast<std::int16_t>(ch));
    if (MemoryA[ch] == 0 && PresetA[ch] == 0 && PresetB[ch] == 0) OutputLevels[ch] = 0;
}

void Lumivor::KeyOnOffB(std::int16_t Index) {
    if (ChaseState == 0) KeyOnOff(static_cast<std::int16_t>(Index - 16));
}
