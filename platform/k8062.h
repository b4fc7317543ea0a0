#pragma once
// The Velleman K8062 USB-DMX widget, reached through the four calls the console
// makes: StartDevice, SetChannelCount, SetData and StopDevice. None of them
// reports a result; a missing device simply receives nothing.
//
// Which device the calls reach is a switch: by default a libusb backend that
// streams to the real widget (k8062_libusb.h); tests install a simulated one
// (k8062_sim.h) with k8062::setBackend or k8062::ScopedSimulation.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Opens the widget and starts streaming the current levels. Calling it again
// while the widget runs changes nothing.
void StartDevice();
// Number of DMX channels in each frame (1..512; other values are clamped).
void SetChannelCount(int32_t count);
// Level of one channel (1..512; level clamped to 0..255). Channels outside the
// universe are ignored.
void SetData(int32_t channel, int32_t level);
// Stops streaming and releases the widget. Harmless when it is not running.
void StopDevice();

namespace k8062 {

inline constexpr int kMaxChannels = 512;
inline constexpr int kDefaultChannelCount = kMaxChannels;

// One interrupt OUT transfer to the widget.
using Packet = std::array<uint8_t, 8>;

// Packet kinds understood by the widget.
inline constexpr uint8_t kFrameStart = 4; // 4, zero slots, six slots: begins a frame
inline constexpr uint8_t kSevenSlots = 2; // 2, seven slots
inline constexpr uint8_t kSkipZeros = 5;  // 5, zero slots, six slots
inline constexpr uint8_t kOneSlot = 3;    // 3, one slot

// Encodes one DMX frame (start code 0 followed by `channels`) as the packets
// the widget expects. Frames of fewer than six channels are padded with zero
// channels, since the frame-start packet always carries six slots.
std::vector<Packet> encodeFrame(std::span<const uint8_t> channels);

// Levels and channel count as the four calls leave them, with their range
// rules; shared by the real and the simulated backend.
class Universe {
public:
    void setChannelCount(int32_t count);
    void setData(int32_t channel, int32_t level);
    int channelCount() const { return count_; }
    // Level of channel 1..512; 0 for anything else.
    uint8_t level(int channel) const;
    // Channels 1..channelCount() in order, as a frame carries them.
    std::span<const uint8_t> frameChannels() const;

private:
    int count_ = kDefaultChannelCount;
    std::array<uint8_t, kMaxChannels> levels_{}; // index 0 is channel 1
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void startDevice() = 0;
    virtual void setChannelCount(int32_t count) = 0;
    virtual void setData(int32_t channel, int32_t level) = 0;
    virtual void stopDevice() = 0;
    // Around the setData calls of one frame, on one thread (see FrameUpdate).
    virtual void beginFrame() {}
    virtual void endFrame() {}

    // From StartDevice to the next StopDevice through this backend.
    bool started() const { return started_.load(); }
    void setStarted(bool on) { started_.store(on); }

private:
    std::atomic<bool> started_{false};
};

// The SetData calls made while one stands reach the widget together: no frame
// it sends holds some of them and not the others.
class FrameUpdate {
public:
    FrameUpdate();
    ~FrameUpdate();
    FrameUpdate(const FrameUpdate&) = delete;
    FrameUpdate& operator=(const FrameUpdate&) = delete;

private:
    Backend& backend_;
};

// The backend the four calls use. setBackend(nullptr) goes back to the real
// widget; the caller keeps ownership of anything it installs.
Backend& backend();
void setBackend(Backend* replacement);

} // namespace k8062
} // namespace platform
