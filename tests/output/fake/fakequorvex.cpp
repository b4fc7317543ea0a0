// A stand-in for the USB-DMX library: records what the console hands to
// FerrantCommand, so a test can read it back through the fake_* entries.

#include <algorithm>
#include <cstdint>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int calls = 0;
std::int32_t lastCommand = 0;
std::int32_t lastLength = 0;
std::vector<std::uint8_t> lastBytes;
std::vector<std::vector<std::uint8_t>> frames; // every call's bytes, in order

} // namespace

FAKE_EXPORT std::int32_t FerrantCommand(std::int32_t command, std::int32_t length, std::uint8_t* buffer) {
    ++calls;
    lastCommand = command;
    lastLength = length;
    // Reads exactly what the caller says it passes; a short buffer shows up under a sanitizer.
    lastBytes.assign(buffer, buffer + std::max(length, 0));
    frames.push_back(lastBytes);
    return 0;
}

FAKE_EXPORT int fake_calls() {
    return calls;
}
FAKE_EXPORT std::int32_t fake_last_command() {
    return lastCommand;
}
FAKE_EXPORT std::int32_t fake_last_length() {
    return lastLength;
}
FAKE_EXPORT const std::uint8_t* fake_last_bytes() {
    return lastBytes.data();
}
FAKE_EXPORT int fake_frame_count() {
    return static_cast<int>(frames.size());
}
// The bytes of call i (0 = the first since the reset).
FAKE_EXPORT const std::uint8_t* fake_frame(int i) {
    return frames.at(static_cast<std::size_t>(i)).data();
}
FAKE_EXPORT void fake_reset() {
    calls = 0;
    lastCommand = lastLength = 0;
    lastBytes.clear();
    frames.clear();
}
