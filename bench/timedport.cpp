#include "bench/timedport.h"

#include <ctime>

namespace bench {

namespace {

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

TimedPort::TimedPort() {
    writes_.reserve(1 << 18);
    platform::lpt::setBackend(this);
}

TimedPort::~TimedPort() {
    platform::lpt::setBackend(nullptr);
}

void TimedPort::write(std::uint16_t address, std::uint8_t value) {
    const std::int64_t ns = monotonicNs();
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
