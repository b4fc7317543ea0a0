#pragma once

// The simulated parallel port with real time in it: every write is stamped
// with the monotonic clock and every wait spins for real, as on a real port,
// so the benchmark can measure the strobe timing a parallel-port interface
// would see. Installed for its lifetime; the frame may run on any thread.

#include "platform/out32.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace bench {

class TimedPort : public platform::lpt::Backend {
public:
    struct Write {
        std::int64_t ns; // steady clock
        std::uint16_t address;
        std::uint8_t value;
    };

    TimedPort();
    ~TimedPort() override;
    TimedPort(const TimedPort&) = delete;
    TimedPort& operator=(const TimedPort&) = delete;

    void write(std::uint16_t address, std::uint8_t value) override;
    void wait(int count) override { platform::lpt::spinWait(count); }

    std::vector<Write> writes() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Write> writes_;
    std::size_t count_ = 0;
};

} // namespace bench
