#pragma once

// Runs the ticks of one HiResTimer on a thread of its own, so that nothing the
// user-interface thread does (a long handler, a slow repaint, a modal box) can
// delay them. The timer stays the control it was: its Interval and Enabled are
// set on the user-interface thread as before and take effect at once, on the
// same absolute deadlines; what changes is that at each deadline `tick` runs on
// the thread, in place of the timer's Timer signal. As on the user-interface
// thread, ticks never overlap: one that falls due while `tick` still runs comes
// right after it, and a whole interval missed restarts the period from then.
//
// Only a timer of the production clock moves to a thread. A timer on a virtual
// clock is left as it is: it fires Timer when the test moves the clock, on the
// test's thread, so tests stay deterministic.
//
//   platform::TickThread output(*timer, [this] { send(); });
//   timer->setInterval(40);        // from the user-interface thread, as always

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class HiResTimer;

class TickThread {
public:
    TickThread(HiResTimer& timer, std::function<void()> tick);
    // Stops the thread, after the tick it may be running. The timer fires
    // nothing afterwards.
    ~TickThread();
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    // False on a virtual clock: the timer fires on the clock as before.
    bool threaded() const { return thread_.joinable(); }
    // On the thread, inside `tick`: the clock time at which the running tick was due.
    double dueAt() const { return dueAt_.load(std::memory_order_relaxed); }
    // The longest tick, in milliseconds, since the last call (0 when none ran).
    double takeLongestTick() { return longestMs_.exchange(0.0, std::memory_order_relaxed); }

    struct Schedule;

private:
    void run();

    std::function<void()> tick_;
    std::shared_ptr<Schedule> schedule_;
    std::atomic<double> dueAt_{0.0};
    std::atomic<double> longestMs_{0.0};
    std::thread thread_;
};

} // namespace platform
