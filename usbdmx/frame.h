// The block streamed to the device: 74 groups of a group index and seven
// channel bytes, 592 bytes in all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvex {

constexpr std::size_t kChannelCount = 512;
constexpr std::size_t kChannelsPerGroup = 7;
constexpr std::size_t kGroupCount = 74;

struct FrameGroup {
    std::uint8_t index;
    std::array<std::uint8_t, kChannelsPerGroup> channels;
};

class OutputFrame {
public:
    static constexpr std::size_t kSize = kGroupCount * sizeof(FrameGroup);

    // Group indices 0..73 in place, every channel 0.
    OutputFrame();

    // channels[i] becomes DMX channel i + 1 for i = 0..511; the group index
    // bytes are left alone.
    void SetChannels(const std::uint8_t* channels);

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(groups_.data()); }

private:
    std::array<FrameGroup, kGroupCount> groups_;
};

static_assert(sizeof(FrameGroup) == 8);
static_assert(sizeof(OutputFrame) == 592);

} // namespace quorvex
