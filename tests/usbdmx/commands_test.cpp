/*
 * Checks ExecuteCommand against a table of inputs, each row giving the command, the length,
 * whether a buffer and a sink are passed, the expected return value and what the sink should
 * receive. RecordingDevice stands in for the ChannelSink and keeps a copy of every 512-channel set
 * handed to it. With that copy the test can tell whether the caller's buffer, a set of zeros or
 * nothing reached the device. A second test covers commands 308 and 808, which write into the
 * buffer at lengths 515 and 600 but not at 514 or -1.
 */
#include "usbdmx/commands.h"

#include "tests/usbdmx/frame_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using quorvex::ExecuteCommand;

class RecordingDevice : public quorvex::ChannelSink {
public:
    void SetChannels(const std::uint8_t* channels) override {
        // Copies kChannels (512) bytes from the pointer, so later changes to the caller's buffer
        // do not alter what was recorded; each call adds one entry.
        taken.emplace_back(channels, channels + pattern::kChannels);
    }
    std::vector<std::vector<std::uint8_t>> taken;
};

// The sink should get one of three things: no call, one copy of the caller's buffer, or one set of
// 512 zeros.
enum class Takes { Nothing, Buffer, Zeros };

// Here buffer and device choose whether ExecuteCommand gets the filled buffer and the recording
// sink, or null for each.
struct Row {
    std::int32_t command;
    std::int32_t length;
    bool buffer;
    bool device;
    std::int32_t result;
    Takes takes;
};

// Every command except 308/808 leaves the caller's buffer alone.
TEST(CommandTable, AnswersAndFrameUpdates) {
    // As examples, {4, 511, ...} returns 512 but passes nothing to the device because the length
    // is below 512, while {504, 600, ...} passes the buffer. {3, 0, no buffer, device} sends zeros
    // without any buffer, and {801, 254} answers -1 where {801, 253} echoes 253.
    const Row rows[] = {
        {1, 0, false, true, 2, Takes::Nothing},
        {101, 512, true, true, 2, Takes::Nothing},
        {201, 0, false, false, 2, Takes::Nothing},
        {3, 0, false, true, 512, Takes::Zeros},
        {3, 512, true, false, 512, Takes::Nothing},
        {4, 512, true, true, 512, Takes::Buffer},
        {504, 600, true, true, 512, Takes::Buffer},
        {4, 511, true, true, 512, Takes::Nothing},
        {4, 512, false, true, 512, Takes::Nothing},
        {4, 512, true, false, 512, Takes::Nothing},
        {4, -1, true, true, 512, Takes::Nothing},
        {103, 512, true, true, 512, Takes::Nothing},
        {203, 0, false, true, 512, Takes::Nothing},
        {104, 0, false, true, 512, Takes::Nothing},
        {204, 0, false, true, 512, Takes::Nothing},
        {604, 0, false, true, 512, Takes::Nothing},
        {704, 0, false, false, 512, Takes::Nothing},
        {301, 0, false, true, 21, Takes::Nothing},
        {501, 0, false, true, 254, Takes::Nothing},
        {601, 0, false, true, 254, Takes::Nothing},
        {701, 512, true, true, 254, Takes::Nothing},
        {530, 17, false, true, 17, Takes::Nothing},
        {630, -5, false, true, -5, Takes::Nothing},
        {730, 0, false, true, 0, Takes::Nothing},
        {830, 100000, true, true, 100000, Takes::Nothing},
        {801, 253, false, true, 253, Takes::Nothing},
        {801, 254, false, true, -1, Takes::Nothing},
        {801, 0, false, true, -1, Takes::Nothing},
        {2, 512, true, true, 1, Takes::Nothing},
        {502, 0, false, true, 1, Takes::Nothing},
        {602, 0, false, true, 1, Takes::Nothing},
        {702, 0, false, true, 1, Takes::Nothing},
        {802, 0, false, true, 1, Takes::Nothing},
        {0, 0, false, true, 1, Takes::Nothing},
        {-4, 512, true, true, 1, Takes::Nothing},
        {5, 512, true, true, 1, Takes::Nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "command " << row.command << " length " << row.length);
        std::vector<std::uint8_t> buffer(pattern::kChannels);
        // Set 9 gives channel i the level (9 + i) mod 256, so a copy that is shifted or partly
        // zeroed differs from before.
        pattern::Fill(9, buffer.data());
        const std::vector<std::uint8_t> before = buffer;
        RecordingDevice device;

        EXPECT_EQ(ExecuteCommand(row.command, row.length, row.buffer ? buffer.data() : nullptr,
                                 row.device ? &device : nullptr),
                  row.result);

        EXPECT_EQ(buffer, before);
        switch (row.takes) {
        case Takes::Nothing:
            EXPECT_TRUE(device.taken.empty());
            break;
        case Takes::Buffer:
            // ASSERT ends the test before taken[0] is read from an empty vector.
            ASSERT_EQ(device.taken.size(), 1u);
            EXPECT_EQ(device.taken[0], before);
            break;
        case Takes::Zeros:
            ASSERT_EQ(device.taken.size(), 1u);
            EXPECT_EQ(device.taken[0], std::vector<std::uint8_t>(pattern::kChannels, 0));
            break;
        }
    }
}

TEST(CommandTable, SignatureWrittenIntoLongEnoughBuffer) {
    struct Case {
        std::int32_t command;
        std::int32_t length;
        std::array<std::uint8_t, 4> expected;
    };
    // The fill makes bytes 0, 1, 2, 3, so {1, 2, 0, 3} means bytes 0 to 2 were rewritten and byte
    // 3 left alone, while {0, 1, 2, 3} means nothing changed.
    const Case cases[] = {
        {308, 515, {1, 2, 0, 3}},
        {808, 600, {1, 2, 0, 3}},
        {308, 514, {0, 1, 2, 3}},
        {808, -1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " length " << c.length);
        std::vector<std::uint8_t> buffer(600);
        pattern::Fill(256, buffer.data()); // 0, 1, 2, 3, ...
        RecordingDevice device;
        // Both commands return 0 whether or not the buffer was long enough, and neither reaches
        // the device.
        EXPECT_EQ(ExecuteCommand(c.command, c.length, buffer.data(), &device), 0);
        EXPECT_EQ((std::array{buffer[0], buffer[1], buffer[2], buffer[3]}), c.expected);
        EXPECT_TRUE(device.taken.empty());
    }
    // A null buffer with a long enough length still answers 0.
    EXPECT_EQ(ExecuteCommand(308, 515, nullptr, nullptr), 0);
}

} // namespace
