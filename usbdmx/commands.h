// The command table of FerrantCommand, kept apart from the device so it can be
// exercised on its own.
#pragma once

#include <cstdint>

namespace quorvex {

// Where commands 3 and 4 put channel levels; absent when no device runs.
class ChannelSink {
public:
    virtual ~ChannelSink() = default;
    // Reads exactly 512 bytes.
    virtual void SetChannels(const std::uint8_t* channels) = 0;
};

// Carries out one command and returns its status. `device` is null when the
// start-up found no device: the command still answers as usual.
std::int32_t ExecuteCommand(std::int32_t command, std::int32_t length, std::uint8_t* buffer,
                            ChannelSink* device);

} // namespace quorvex
