#include "platform/k8062_sim.h"

namespace platform::k8062 {

void SimulatedDevice::startDevice() {
    calls_.push_back({Call::Kind::Start});
    if (present_) running_ = true;
}

void SimulatedDevice::setChannelCount(int32_t count) {
    calls_.push_back({Call::Kind::ChannelCount, count});
    universe_.setChannelCount(count);
}

void SimulatedDevice::setData(int32_t channel, int32_t level) {
    calls_.push_back({Call::Kind::Data, channel, level});
    universe_.setData(channel, level);
}

void SimulatedDevice::stopDevice() {
    calls_.push_back({Call::Kind::Stop});
    running_ = false;
}

} // namespace platform::k8062
