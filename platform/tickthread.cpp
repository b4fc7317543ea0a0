#include "platform/tickthread.h"

#include "platform/hirestimer.h"
#include "platform/services.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include <pthread.h>
#include <sys/prctl.h>

namespace platform {

// The timer's schedule as the user-interface thread last set it, and what the
// thread has made of it since.
struct TickThread::Schedule {
    std::mutex mutex;
    std::condition_variable changed;
    bool active = false;
    TickSchedule ticks;
    std::uint64_t generation = 0; // moves on at every change from the timer
    bool stop = false;
};

namespace {

// Installed in the timer: hands each change of its schedule to the thread.
class ThreadDriver final : public TimerDriver {
public:
    ThreadDriver(HiResTimer& timer, std::shared_ptr<TickThread::Schedule> schedule)
        : timer_(timer), schedule_(std::move(schedule)) {}

    double now() const override { return productionClock().now(); }

    void rearm() override {
        {
            std::lock_guard lock(schedule_->mutex);
            schedule_->active = timer_.isActive();
            // The timer restarted its period at its deadline less one interval.
            schedule_->ticks.interval = timer_.interval();
            schedule_->ticks.restart(timer_.deadline() - timer_.interval());
            ++schedule_->generation;
        }
        schedule_->changed.notify_all();
    }

private:
    HiResTimer& timer_;
    std::shared_ptr<TickThread::Schedule> schedule_;
};

// The steady clock is CLOCK_MONOTONIC: the deadline's own moment, to the
// nanosecond, so the thread never wakes a hair before it and waits again.
std::chrono::steady_clock::time_point steadyAt(double clockMs) {
    using namespace std::chrono;
    const timespec at = productionDeadline(clockMs);
    return steady_clock::time_point(
        duration_cast<steady_clock::duration>(seconds(at.tv_sec) + nanoseconds(at.tv_nsec)));
}
static_assert(std::chrono::steady_clock::is_steady);

} // namespace

TickThread::TickThread(HiResTimer& timer, std::function<void()> tick) : tick_(std::move(tick)) {
    if (&services().clock() != &productionClock()) return;
    schedule_ = std::make_shared<Schedule>();
    timer.driver_ = std::make_unique<ThreadDriver>(timer, schedule_);
    timer.driver_->rearm();
    thread_ = std::thread([this, name = timer.objectName().left(15).toLocal8Bit()] {
        pthread_setname_np(pthread_self(), name.constData());
        // Wake at the deadline itself rather than up to the default 50 us after it.
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        run();
    });
}

TickThread::~TickThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(schedule_->mutex);
        schedule_->stop = true;
    }
    schedule_->changed.notify_all();
    thread_.join();
}

void TickThread::run() {
    Schedule& s = *schedule_;
    std::unique_lock lock(s.mutex);
    while (!s.stop) {
        if (!s.active) {
            s.changed.wait(lock);
            continue;
        }
        const double due = s.ticks.deadline();
        const std::uint64_t generation = s.generation;
        if (s.changed.wait_until(lock, steadyAt(due), [&] { return s.stop || s.generation != generation; }))
            continue;
        const double now = productionClock().now();
        if (!s.ticks.dueAt(now)) continue;
        s.ticks.elapse(now);
        dueAt_.store(due, std::memory_order_relaxed);
        lock.unlock();
        try {
            tick_();
        } catch (const std::exception& e) {
            qWarning("TickThread: tick failed: %s", e.what());
        } catch (...) {
            qWarning("TickThread: tick failed");
        }
        const double took = productionClock().now() - now;
        for (double longest = longestMs_.load(std::memory_order_relaxed);
             took > longest && !longestMs_.compare_exchange_weak(longest, took, std::memory_order_relaxed);) {
        }
        lock.lock();
    }
}

} // namespace platform
