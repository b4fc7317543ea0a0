#include "console/levelengine.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-to-even in the default rounding mode. The byte form also keeps the
// result inside 0..255, so out-of-range sources can never wrap the output.
std::uint8_t roundToByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

std::int16_t roundToInt16(double v) {
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// a x b as a 32-bit product, then in double.
double product(std::int32_t a, std::int32_t b) {
    return static_cast<double>(a * b);
}

double memoryMix(const ConsoleState& s, int c) {
    return product(s.MemoryA[c], s.MemoryFadeA) / 255.0 + product(s.MemoryB[c], s.MemoryFadeB) / 255.0;
}

void storeMemoryMix(ConsoleState& s, int c) {
    const double v = memoryMix(s, c);
    if (v <= 255.0) s.OutputLevels[c] = roundToByte(v);
}

} // namespace

void MixPresets(ConsoleState& s, std::int16_t ch) {
    const int c = ch;
    const std::uint8_t state = s.ChannelState[c];
    if (state == ChannelOn || state == ChannelPan || state == ChannelTilt) return;

    const double sideA = product(s.PresetA[c], s.BankALevel) / 255.0 * s.MasterALevel / 255.0;
    const double sideB = product(s.PresetB[c], s.BankBLevel) / 255.0 * s.MasterBLevel / 255.0;
    const double z = (sideA + sideB) * s.GrandMaster / 255.0;

    // Highest takes precedence; a tie goes to the preset side.
    if (s.SubMix[c] <= z && z <= 255.0) {
        s.OutputLevels[c] = roundToByte(z);
        s.PresetMix[c] = s.OutputLevels[c];
    } else {
        s.PresetMix[c] = roundToInt16(z);
    }

    if (state == ChannelLinked && s.AssignSub == 1) MixEditChannel(s, ch);
}

void MixMemory(ConsoleState& s, std::int16_t ch) {
    if (s.ChannelState[ch] != ChannelFree) return;
    storeMemoryMix(s, ch);
}

void MixMemoryOn(ConsoleState& s, std::int16_t ch) {
    if (s.ChannelState[ch] != ChannelOn) return;
    storeMemoryMix(s, ch);
}

void MixEditChannel(ConsoleState& s, std::int16_t ch) {
    const int c = ch;
    const double level = product(255 - s.EditBuffer[c], s.GrandMaster) / 255.0 * s.MasterBLevel / 255.0;
    // Compares the submaster level of the previous computation, so a new
    // linked level reaches the output one call later when it was not above.
    if (s.SubMix[c] > s.PresetMix[c]) s.OutputLevels[c] = roundToByte(level);
    s.SubMix[c] = roundToInt16(level);
}
