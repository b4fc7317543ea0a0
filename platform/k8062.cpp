/*
 * Forwards the four K8062 calls to the installed backend, or to a streaming device created on
 * first use. It also defines Universe, the range-checked store of levels and channel count, and
 * encodeFrame, which packs a DMX frame into 8-byte packets. encodeFrame puts start code 0 first,
 * pads to seven slots and emits one frame-start packet. It then emits seven-slot or zero-skip
 * packets while at least seven slots remain, and one-slot packets for the rest. FrameUpdate
 * brackets setData calls with beginFrame and endFrame on the backend in force when it is
 * constructed.
 */
#include "platform/k8062.h"

#include "platform/k8062_device.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace platform {
namespace k8062 {

namespace {

// Zero slots a packet may skip: the count travels in one byte.
constexpr std::size_t kMaxSkip = 255;
// A skip packet carries six data bytes after its kind and count; a seven-slot packet carries seven
// after its kind.
constexpr std::size_t kSlotsAfterSkip = 6;
constexpr std::size_t kSlotsPerPacket = 7;

std::atomic<Backend*> installed{nullptr};

Backend& realBackend() {
    // Created on first use and never destroyed after its users: its destructor
    // stops the sender thread when the program ends.
    static StreamingDevice device(makeLibusbTransport());
    return device;
}

std::size_t zeroRun(const std::vector<uint8_t>& slots, std::size_t from) {
    std::size_t end = from;
    // Returns 0 when from is at the end or its slot is nonzero.
    while (end < slots.size() && slots[end] == 0)
        ++end;
    return end - from;
}

} // namespace

std::vector<Packet> encodeFrame(std::span<const uint8_t> channels) {
    std::vector<uint8_t> slots;
    slots.reserve(std::max(channels.size(), kSlotsAfterSkip) + 1);
    slots.push_back(0); // start code
    slots.insert(slots.end(), channels.begin(), channels.end());
    // For example, 3 channels make 4 slots, padded to 7.
    if (slots.size() < kSlotsAfterSkip + 1) slots.resize(kSlotsAfterSkip + 1, 0);

    std::vector<Packet> packets;
    std::size_t pos = 0;

    // A skip packet must still find six slots after its zeros.
    auto skippable = [&](std::size_t at) {
        // For example, 7 zero slots at 0 give min(7, 255, 1) = 1, and a frame of 512 zero channels
        // gives min(513, 255, 507) = 255.
        return std::min({zeroRun(slots, at), kMaxSkip, slots.size() - at - kSlotsAfterSkip});
    };
    auto skipPacket = [&](uint8_t kind, std::size_t zeros) {
        Packet p{};
        p[0] = kind;
        p[1] = static_cast<uint8_t>(zeros);
        pos += zeros;
        std::copy_n(slots.begin() + static_cast<std::ptrdiff_t>(pos), kSlotsAfterSkip, p.begin() + 2);
        pos += kSlotsAfterSkip;
        packets.push_back(p);
    };

    // The first packet is always a frame-start, even with a skip count of 0. For channels 10, 20,
    // 30 it is 4, 1, 10, 20, 30, 0, 0, 0 and ends the frame.
    skipPacket(kFrameStart, skippable(0));

    while (slots.size() - pos >= kSlotsPerPacket) {
        const std::size_t zeros = skippable(pos);
        // A run of 0 or 1 zeros goes into a seven-slot packet; a run of 2 or more gets a skip
        // packet.
        if (zeros >= 2) {
            skipPacket(kSkipZeros, zeros);
        } else {
            Packet p{};
            p[0] = kSevenSlots;
            std::copy_n(slots.begin() + static_cast<std::ptrdiff_t>(pos), kSlotsPerPacket, p.begin() + 1);
            pos += kSlotsPerPacket;
            packets.push_back(p);
        }
    }
    // The 0 to 6 leftover slots each get a one-slot packet. For example, 512 nonzero channels give
    // 1 frame-start, 72 seven-slot and 3 one-slot packets.
    for (; pos < slots.size(); ++pos)
        packets.push_back(Packet{kOneSlot, slots[pos]});
    return packets;
}

void Universe::setChannelCount(int32_t count) {
    // For example, 0 becomes 1 and 1000 becomes 512.
    count_ = std::clamp<int32_t>(count, 1, kMaxChannels);
}

void Universe::setData(int32_t channel, int32_t level) {
    if (channel < 1 || channel > kMaxChannels) return;
    // Channel 1 is stored at index 0; a level of 300 becomes 255 and -5 becomes 0.
    levels_[static_cast<std::size_t>(channel - 1)] = static_cast<uint8_t>(std::clamp<int32_t>(level, 0, 255));
}

uint8_t Universe::level(int channel) const {
    if (channel < 1 || channel > kMaxChannels) return 0;
    return levels_[static_cast<std::size_t>(channel - 1)];
}

std::span<const uint8_t> Universe::frameChannels() const {
    return std::span<const uint8_t>(levels_).first(static_cast<std::size_t>(count_));
}

Backend& backend() {
    Backend* b = installed.load();
    return b ? *b : realBackend();
}

void setBackend(Backend* replacement) {
    installed.store(replacement);
}

// The backend is bound here, so a setBackend during the object's life does not redirect endFrame.
FrameUpdate::FrameUpdate() : backend_(backend()) {
    backend_.beginFrame();
}

FrameUpdate::~FrameUpdate() {
    backend_.endFrame();
}

} // namespace k8062

void StartDevice() {
    k8062::Backend& b = k8062::backend();
    b.startDevice();
    // The started flag is set only after startDevice returns.
    b.setStarted(true);
}

void SetChannelCount(int32_t count) {
    k8062::backend().setChannelCount(count);
}

void SetData(int32_t channel, int32_t level) {
    k8062::backend().setData(channel, level);
}

void StopDevice() {
    k8062::Backend& b = k8062::backend();
    // The started flag is cleared before stopDevice runs.
    b.setStarted(false);
    b.stopDevice();
}

} // namespace platform
