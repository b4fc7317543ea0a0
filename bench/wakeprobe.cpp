/*
 * Runs one thread that sleeps to absolute monotonic deadlines a period apart and records how late,
 * in milliseconds, each wake came. take drains the records, pause and resume gate the thread
 * through mutex_ and resumed_, and the destructor sets stop_, wakes a paused thread and joins it.
 */
#include "bench/wakeprobe.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace bench {

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

// thread_ is the last member, so the period, the mutex and the flags already exist when run starts
// on the new thread.
WakeProbe::WakeProbe(double periodMs) : periodMs_(periodMs), thread_([this] { run(); }) {}

WakeProbe::~WakeProbe() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    resumed_.notify_all();
    thread_.join();
}

void WakeProbe::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
}

void WakeProbe::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = false;
    }
    resumed_.notify_all();
}

std::vector<double> WakeProbe::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double> out;
    out.swap(lateness_);
    return out;
}

double WakeProbe::cpuMs() {
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void WakeProbe::run() {
    // The period is in nanoseconds: 5 ms gives 5000000. An EINTR below repeats the same absolute
    // sleep, so the deadline does not drift.
    const long long period = static_cast<long long>(periodMs_ * 1e6);
    long long deadline = monotonicNs() + period;
    while (!stop_) {
        const timespec at{static_cast<time_t>(deadline / 1000000000LL), static_cast<long>(deadline % 1000000000LL)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        const double late = static_cast<double>(monotonicNs() - deadline) / 1e6;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            lateness_.push_back(late);
            // A pause takes effect only at the next wake, whose lateness is still recorded; after
            // resume the schedule starts again from the moment of waking.
            if (paused_) {
                resumed_.wait(lock, [this] { return !paused_ || stop_; });
                deadline = monotonicNs();
            }
        }
        deadline += period;
        // After a long stall the schedule starts again rather than catching up in a burst.
        if (monotonicNs() > deadline) deadline = monotonicNs() + period;
    }
}

} // namespace bench
