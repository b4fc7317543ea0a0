#pragma once

// A thread that only sleeps to absolute deadlines and notes how late it wakes:
// the machine's own scheduling noise, measured at the same moments as the
// console, so a late tick can be told apart from a busy machine.

#include <atomic>
#include <condition_variable>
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
    // While paused the thread sleeps without deadlines, so it wakes nothing
    // while the console's own CPU use is measured.
    void pause();
    void resume();

private:
    void run();

    const double periodMs_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable resumed_;
    bool paused_ = false;
    std::vector<double> lateness_;
    std::thread thread_;
};

} // namespace bench
