#include "bench/timedport.h"

#include <chrono>

namespace bench {

namespace {

// Writes kept, at most: a minute of 257-byte frames every 70 ms.
constexpr std::size_t kCapacity = 1 << 18;

} // namespace

// Every slot is written once here, so that no write of a frame meets a fresh
// page of memory: a page fault would show as a late write.
TimedPort::TimedPort() : writes_(kCapacity) {
    platform::lpt::setBackend(this);
}

TimedPort::~TimedPort() {
    platform::lpt::setBackend(nullptr);
}

void TimedPort::write(std::uint16_t address, std::uint8_t value) {
    const std::int64_t ns = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    std::lock_guard lock(mutex_);
    if (count_ < writes_.size()) writes_[count_++] = {ns, address, value};
}

std::vector<TimedPort::Write> TimedPort::writes() const {
    std::lock_guard lock(mutex_);
    return {writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(count_)};
}

void TimedPort::clear() {
    std::lock_guard lock(mutex_);
    count_ = 0;
}

} // namespace bench
