/*
 * Checks the byte layout OutputFrame builds from 512 channel levels. Its kSize bytes form groups
 * of eight: each group starts with its own index, and the other seven bytes carry channels at the
 * positions pattern::ChannelByte gives. The tests cover the default frame, the first few channels,
 * each channel set alone, and all channels at 255.
 */
#include "usbdmx/frame.h"

#include "tests/usbdmx/frame_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using quorvex::OutputFrame;

TEST(OutputFrame, StartsWithGroupIndicesAndDarkChannels) {
    const OutputFrame frame;
    for (std::size_t b = 0; b < OutputFrame::kSize; ++b)
        EXPECT_EQ(frame.bytes()[b], b % 8 == 0 ? b / 8 : 0) << "byte " << b;
}

TEST(OutputFrame, FirstChannelsFillTheFirstGroups) {
    std::array<std::uint8_t, 512> channels{1, 2, 3, 4, 5, 6, 7, 8};
    OutputFrame frame;
    frame.SetChannels(channels.data());
    const std::vector<std::uint8_t> head(frame.bytes(), frame.bytes() + 10);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 1, 8}));
}

// Each channel alone, so a channel landing on another's byte cannot hide.
TEST(OutputFrame, EachChannelLandsOnItsOwnByte) {
    for (std::size_t c = 1; c <= 512; ++c) {
        std::array<std::uint8_t, 512> channels{};
        channels[c - 1] = 0xAA;
        OutputFrame frame;
        frame.SetChannels(channels.data());
        for (std::size_t b = 0; b < OutputFrame::kSize; ++b) {
            // Channel c sits at byte c + (c - 1) / 7, so channel 8 goes to byte 9, just after
            // group 1's index at byte 8.
            const std::uint8_t expected = b == pattern::ChannelByte(c) ? 0xAA : b % 8 == 0 ? b / 8 : 0;
            ASSERT_EQ(frame.bytes()[b], expected) << "channel " << c << " byte " << b;
        }
    }
}

// Group 73 holds channel 512 and six spare bytes that stay 0.
TEST(OutputFrame, FullLevelsKeepIndicesAndSpareBytes) {
    std::array<std::uint8_t, 512> channels;
    channels.fill(255);
    OutputFrame frame;
    frame.SetChannels(channels.data());
    for (std::size_t b = 0; b < OutputFrame::kSize; ++b) {
        // Channel 512 lands on byte 512 + 511 / 7 = 585, so bytes 586 to 591 stay 0.
        const std::uint8_t expected = b % 8 == 0 ? b / 8 : b >= 586 ? 0 : 255;
        EXPECT_EQ(frame.bytes()[b], expected) << "byte " << b;
    }
}

} // namespace
