#include "platform/tickthread.h"

#include "platform/hirestimer.h"
#include "platform/services.h"

#include <QDebug>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <exception>
#include <mutex>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// The timer's schedule as the user-interface thread last set it, and what the
// thread has made of it since. The thread sleeps on `generation` itself (a
// futex), to its next deadline or the next change, whichever comes first: one
// call into the kernel per tick.
struct TickThread::Schedule {
    std::mutex mutex;
    bool active = false;
    TickSchedule ticks;
    bool stop = false;
    std::atomic<std::uint32_t> generation{0}; // moves on at every change from the timer

    // With the mutex held, after a change.
    void changed() {
        generation.fetch_add(1, std::memory_order_release);
        syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
    // Sleeps while the generation is still `seen`, until the CLOCK_MONOTONIC
    // moment `until` (none: until a change). True when that moment came.
    bool sleep(std::uint32_t seen, const timespec* until) {
        const long r = until ? syscall(SYS_futex, word(), FUTEX_WAIT_BITSET_PRIVATE, seen, until, nullptr,
                                       FUTEX_BITSET_MATCH_ANY)
                             : syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        return r != 0 && errno == ETIMEDOUT;
    }

private:
    std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&generation); }
};
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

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
            schedule_->changed();
        }
    }

private:
    HiResTimer& timer_;
    std::shared_ptr<TickThread::Schedule> schedule_;
};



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
        schedule_->changed();
    }
    thread_.join();
}

void TickThread::run() {
    Schedule& s = *schedule_;
    for (;;) {
        // What to wait for, as the schedule stands at this generation.
        const std::uint32_t seen = s.generation.load(std::memory_order_acquire);
        bool active = false;
        double due = 0;
        {
            std::lock_guard lock(s.mutex);
            if (s.stop) return;
            active = s.active;
            due = s.ticks.deadline();
        }
        if (!active) {
            s.sleep(seen, nullptr);
            continue;
        }
        const timespec at = productionDeadline(due);
        // Woken by a change (or for no reason): look at the schedule again.
        if (!s.sleep(seen, &at)) continue;
        const double now = productionClock().now();
        {
            std::lock_guard lock(s.mutex);
            if (s.stop) return;
            if (s.generation.load(std::memory_order_acquire) != seen || !s.ticks.dueAt(now)) continue;
            s.ticks.elapse(now);
        }
        dueAt_.store(due, std::memory_order_relaxed);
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
    }
}

} // namespace platform
