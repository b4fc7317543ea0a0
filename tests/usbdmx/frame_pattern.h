// Channel sets whose frames can be told apart: set v (1..255) gives channel
// i (0-based) the level (v + i) mod 256, so a frame that mixes two sets shows
// itself at the first channel that disagrees with channel 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pattern {

constexpr std::size_t kFrameSize = 592;
constexpr std::size_t kChannels = 512;

inline std::size_t ChannelByte(std::size_t channel) {
    return channel + (channel - 1) / 7;
}

inline void Fill(int v, std::uint8_t* channels) {
    for (std::size_t i = 0; i < kChannels; ++i)
        channels[i] = static_cast<std::uint8_t>(v + i);
}

// The set a 592-byte frame holds: 0 for the dark start frame, 1..255 for a
// whole set, -1 for a broken layout or a mixture.
inline int Classify(const std::uint8_t* frame) {
    for (std::size_t g = 0; g < 74; ++g)
        if (frame[8 * g] != g) return -1;
    for (std::size_t b = 586; b < kFrameSize; ++b)
        if (frame[b] != 0) return -1;
    bool dark = true;
    for (std::size_t c = 1; c <= kChannels; ++c)
        dark = dark && frame[ChannelByte(c)] == 0;
    if (dark) return 0;
    const int v = frame[ChannelByte(1)];
    for (std::size_t c = 1; c <= kChannels; ++c)
        if (frame[ChannelByte(c)] != static_cast<std::uint8_t>(v + c - 1)) return -1;
    return v == 0 ? -1 : v;
}

} // namespace pattern
