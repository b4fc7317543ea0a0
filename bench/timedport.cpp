#include "bench/timedport.h"

#include <chrono>

namespace bench {

TimedPort::TimedPort() {
    writes_.reserve(1 << 18);
    platform::lpt::setBackend(this);
}

TimedPort::~TimedPort() {
    platform::lpt::setBackend(nullptr);
}

void TimedPort::write(std::uint16_t address, std::uint8_t value) {
    const std::int64_t ns = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    std::lock_guard lock(mutex_);
    writes_.push_back({ns, address, value});
}

std::vector<TimedPort::Write> TimedPort::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void TimedPort::clear() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

} // namespace bench
