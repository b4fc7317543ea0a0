/*
 * Records each of the four backend calls in order and mirrors the channel count and levels in
 * universe_. Start and stop can be made slow, so tests can count calls that arrive from another
 * thread while one is in progress.
 */
#include "platform/k8062_sim.h"

#include <chrono>
#include <thread>

namespace platform::k8062 {

void SimulatedDevice::during(int ms) {
    // Checked even for ms 0: a setData that arrives while another thread sleeps in start or stop
    // counts as one overlap.
    if (inSlowCall_.load()) ++overlaps_;
    if (ms <= 0) return;
    inSlowCall_.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    inSlowCall_.store(false);
}

void SimulatedDevice::startDevice() {
    during(startStopMs_);
    calls_.push_back({Call::Kind::Start});
    // Without a widget the start is still recorded, but the device does not run.
    if (present_) running_ = true;
}

void SimulatedDevice::setChannelCount(int32_t count) {
    during(0);
    calls_.push_back({Call::Kind::ChannelCount, count});
    universe_.setChannelCount(count);
}

void SimulatedDevice::setData(int32_t channel, int32_t level) {
    during(0);
    calls_.push_back({Call::Kind::Data, channel, level});
    universe_.setData(channel, level);
}

void SimulatedDevice::stopDevice() {
    during(startStopMs_);
    calls_.push_back({Call::Kind::Stop});
    running_ = false;
}

} // namespace platform::k8062
