#pragma once

// High-resolution timers on an injectable clock.
//
// HiResTimer mirrors the timer control the console is written against:
// an Interval in milliseconds (fractions allowed), Enabled, and one Timer
// signal per interval on the user-interface thread. Interval 0 keeps it idle.
// Enabling it, or writing Interval, restarts the period from now.
//
// Which clock drives a timer is decided when the timer is constructed: the
// clock of platform::services() at that moment (production: a timerfd on
// CLOCK_MONOTONIC; tests: the VirtualClock of platform::SimulatedServices).

#include <QObject>
#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class HiResTimer;

// Drives one timer; created by the clock for each HiResTimer.
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    // The driving clock's time in milliseconds.
    virtual double now() const = 0;
    // The timer's schedule changed (enabled, interval or deadline), or it may have become quiet.
    virtual void rearm() = 0;
    // The timer has been given a quiet test (HiResTimer::setQuietWhile).
    virtual void watchQuiet() {}
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; never goes back.
    virtual double now() const = 0;
    virtual std::unique_ptr<TimerDriver> createDriver(HiResTimer& timer) = 0;
};

// The production clock: CLOCK_MONOTONIC, each timer woken by its own timerfd.
Clock& productionClock();
// The CLOCK_MONOTONIC moment of a production clock time (rounded up to the
// nanosecond), for a thread that sleeps until a deadline of its own.
timespec productionDeadline(double ms);

// A clock that moves only when told to. Due timers fire in time order; timers
// due at the same moment fire in the order they were created.
class VirtualClock final : public Clock {
public:
    VirtualClock();
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    double now() const override { return now_; }
    std::unique_ptr<TimerDriver> createDriver(HiResTimer& timer) override;

    // Moves the clock forward by ms, firing every timer that falls due on the way.
    void advance(double ms);
    // Fires every timer due up to time t, in time order, and moves the clock to t (if ahead).
    void runUntil(double t);
    // Fires the timers that are due now.
    void runDue() { runUntil(now_); }
    // Moves to the next moment at which a timer will actually run its handler
    // (one that is not inside its own handler) and runs everything due up to
    // it. Returns false, leaving the clock as it is, when no such timer exists.
    bool runNext();

private:
    class Driver;
    friend class Driver;
    HiResTimer* nextDue(double limit, bool runnableOnly) const;

    double now_ = 0.0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Driver*> drivers_;
};

// Absolute tick deadlines base + count x interval, so a fractional interval
// such as 1000/255 ms keeps its average.
struct TickSchedule {
    double base = 0.0;
    std::int64_t count = 1;
    double interval = 0.0;

    // Deadlines built from fractional intervals may land a hair beyond the
    // moment they belong to; a nanosecond of slack keeps 255 ticks of 1000/255 ms
    // inside one second.
    static constexpr double Slack = 1e-6;

    double deadline() const { return base + static_cast<double>(count) * interval; }
    bool dueAt(double now) const { return now >= deadline() - Slack; }
    void restart(double now) {
        base = now;
        count = 1;
    }
    // The deadline came at `now`: on to the next one. Far behind (a whole
    // further interval already gone), it starts afresh from now rather than
    // firing a burst of stale ticks.
    void elapse(double now) {
        ++count;
        if (now - deadline() >= interval) restart(now);
    }
};

// Ticks run on absolute deadlines (start + n x Interval), so a fractional
// interval such as 1000/255 ms keeps its average. A tick that falls due while
// the timer's own handlers run (because they yield) is dropped, never nested.
// When a timer finds itself more than a whole interval behind, it restarts its
// period from now instead of firing the missed ticks in a burst.
class HiResTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(int IntervalMs READ intervalMs)

public:
    // A new timer is enabled with interval 0, that is idle (the control's design defaults).
    explicit HiResTimer(const QString& objectName, QObject* parent = nullptr);
    ~HiResTimer() override;

    // The interval as set, in milliseconds; 0 or less (or not a number) keeps the timer idle.
    double interval() const { return schedule_.interval; }
    void setInterval(double ms);
    // The interval read back as whole milliseconds, rounded half to even
    // (3.9216 reads 4, 19.6 reads 20, 0 reads 0).
    std::int32_t intervalMs() const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);

    // True while the timer would fire: enabled with an interval above 0.
    bool isActive() const;
    // Clock time of the next tick (meaningful only while active).
    double deadline() const;
    // True while the Timer signal's handlers run; a tick that falls due then is skipped.
    bool inHandler() const { return inHandler_; }

    // For a timer whose handlers, at times, would find nothing to do: on the
    // production clock the timer asks `quiet` at each pass of its thread's
    // event loop, when a handler lets the message loop run, and after each
    // tick; while it answers true the timer does not wake the thread and its
    // ticks pass without running the handlers. Once it answers false, a tick
    // whose deadline has passed meanwhile runs at once (as after any delay) and
    // the ticks go on from there. On a virtual clock every tick runs, as ever.
    void setQuietWhile(std::function<bool()> quiet);
    // True while the quiet test says the handlers would find nothing to do.
    bool quiet() const { return quiet_ && quiet_(); }

signals:
    void Timer();

private:
    friend class VirtualClock;
    friend class ProductionDriver;
    friend class TickThread;
    // Called by the driver when the deadline has come: schedules the next
    // tick and emits Timer unless the timer is inside its own handler.
    void elapse(double now);
    void restart();

    std::unique_ptr<TimerDriver> driver_;
    std::function<bool()> quiet_;
    bool enabled_ = true;
    bool inHandler_ = false;
    TickSchedule schedule_;
    std::uint64_t order_ = 0; // creation order, breaks ties on the virtual clock
};

} // namespace platform
