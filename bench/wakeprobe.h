#pragma once

// A thread that only sleeps to absolute deadlines and notes how late it wakes:
// the machine's own scheduling noise, measured at the same moments as the
// console, so a late tick can be told apart from a busy machine.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

class WakeProbe {
public:
    explicit WakeProbe(double periodMs = 5);
    ~WakeProbe();
    WakeProbe(const WakeProbe&) = delete;
    WakeProbe& operator=(const WakeProbe&) = delete;

    // Lateness of every wake-up since the last call, in milliseconds.
    std::vector<double> take();
    // CPU time the probe's thread has used, in milliseconds.
    double cpuMs();

private:
    void run();

    const double periodMs_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> lateness_;
    std::thread thread_;
};

} // namespace bench
