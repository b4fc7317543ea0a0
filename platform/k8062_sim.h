#pragma once
// A simulated K8062 for tests: records every call and keeps the levels the
// widget would hold.
//
//   platform::k8062::ScopedSimulation k8062;   // the four calls now reach it
//   platform::StartDevice(); ...
//   k8062.device().level(3), k8062.device().calls()

#include "platform/k8062.h"

#include <atomic>
#include <vector>

namespace platform::k8062 {

struct Call {
    enum class Kind { Start, ChannelCount, Data, Stop };
    Kind kind;
    int32_t first = 0;  // count, or channel
    int32_t second = 0; // level
    bool operator==(const Call&) const = default;
};

class SimulatedDevice : public Backend {
public:
    void startDevice() override;
    void setChannelCount(int32_t count) override;
    void setData(int32_t channel, int32_t level) override;
    void stopDevice() override;

    // With no widget plugged in, StartDevice leaves it stopped.
    void setPresent(bool present) { present_ = present; }
    // StartDevice and StopDevice last ms; calls that come meanwhile (from
    // another thread) are counted.
    void setStartStopTime(int ms) { startStopMs_ = ms; }
    int overlaps() const { return overlaps_.load(); }
    bool running() const { return running_; }

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    uint8_t level(int channel) const { return universe_.level(channel); }
    int channelCount() const { return universe_.channelCount(); }
    // The packets of the frame the widget streams now.
    std::vector<Packet> framePackets() const { return encodeFrame(universe_.frameChannels()); }

private:
    std::vector<Call> calls_;
    Universe universe_;
    bool present_ = true;
    bool running_ = false;
    int startStopMs_ = 0;
    std::atomic<bool> inSlowCall_{false};
    std::atomic<int> overlaps_{0};
    void during(int ms);
};

// Installs a SimulatedDevice for its lifetime, then gives the calls back to
// the real widget.
class ScopedSimulation {
public:
    ScopedSimulation() { setBackend(&device_); }
    ~ScopedSimulation() { setBackend(nullptr); }
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
    SimulatedDevice& device() { return device_; }

private:
    SimulatedDevice device_;
};

} // namespace platform::k8062
