#include "platform/hirestimer.h"

#include "platform/eventpump.h"
#include "platform/services.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

namespace {

// CLOCK_MONOTONIC in nanoseconds: the clock the timerfd deadlines are set on,
// so deadlines and wake-ups agree to the nanosecond.
std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class MonotonicClock final : public Clock {
public:
    MonotonicClock() : originNs_(monotonicNs()) {}
    double now() const override { return static_cast<double>(monotonicNs() - originNs_) / 1e6; }
    std::unique_ptr<TimerDriver> createDriver(HiResTimer& timer) override;
    // The absolute CLOCK_MONOTONIC moment of a clock time in milliseconds.
    timespec toMonotonic(double ms) const {
        const double ns = std::max(0.0, ms) * 1e6;
        const std::int64_t abs =
            originNs_ + static_cast<std::int64_t>(std::min(std::ceil(ns), double(INT64_MAX / 2)));
        return timespec{static_cast<time_t>(abs / 1'000'000'000), static_cast<long>(abs % 1'000'000'000)};
    }

private:
    std::int64_t originNs_;
};

MonotonicClock& monotonicClock() {
    static MonotonicClock clock;
    return clock;
}

} // namespace

// Calls a function whenever a handler lets the message loop run.
class LoopWatch final : public LoopListener {
public:
    explicit LoopWatch(std::function<void()> entered) : entered_(std::move(entered)) {}
    void loopEntered() override { entered_(); }
    void loopLeft() override {}

private:
    std::function<void()> entered_;
};

// One timerfd per HiResTimer, armed on the absolute CLOCK_MONOTONIC deadline
// and read on the user-interface thread through a socket notifier. A Qt timer
// counts whole milliseconds, so it served only where no timerfd can be had.
// Every call into the kernel wakes or costs the machine: the timerfd is set
// only when what it should hold differs from what it holds.
class ProductionDriver final : public TimerDriver {
public:
    explicit ProductionDriver(HiResTimer& timer) : timer_(timer) {
        fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            // Watched only while armed: every pass of the event loop looks at each watched descriptor.
            notifier_->setEnabled(false);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                             [this] { onTimerfd(); });
        } else {
            qWarning("HiResTimer %s: no timerfd (%s); ticks are rounded to milliseconds",
                     qPrintable(timer.objectName()), std::strerror(errno));
            qtimer_ = std::make_unique<QTimer>();
            qtimer_->setSingleShot(true);
            qtimer_->setTimerType(Qt::PreciseTimer);
            QObject::connect(qtimer_.get(), &QTimer::timeout, qtimer_.get(), [this] { onTimeout(); });
        }
    }

    ~ProductionDriver() override {
        loopWatch_.reset();
        notifier_.reset();
        if (fd_ >= 0) ::close(fd_);
    }

    double now() const override { return monotonicClock().now(); }

    void rearm() override {
        const bool wake = timer_.isActive() && !timer_.quiet();
        if (fd_ >= 0) {
            itimerspec due{};
            // All zero disarms; a deadline already past fires at once.
            if (wake) due.it_value = monotonicClock().toMonotonic(timer_.deadline());
            if (due.it_value.tv_sec != armed_.tv_sec || due.it_value.tv_nsec != armed_.tv_nsec) {
                if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &due, nullptr) == 0) {
                    armed_ = due.it_value;
                } else {
                    qWarning("HiResTimer %s: timerfd_settime failed: %s", qPrintable(timer_.objectName()),
                             std::strerror(errno));
                    armed_ = {-1, -1}; // unknown: set it again next time
                }
            }
            if (notifier_->isEnabled() != wake) notifier_->setEnabled(wake);
            return;
        }
        if (!wake) {
            qtimer_->stop();
            return;
        }
        const double wait = timer_.deadline() - now();
        const int ms = wait <= 0.0 ? 0 : static_cast<int>(std::min(std::ceil(wait), double(INT_MAX)));
        qtimer_->start(ms);
    }

    // Asks the quiet test at each pass of the event loop and whenever a handler lets the loop run.
    void watchQuiet() override {
        if (loopWatch_) return;
        loopWatch_ = std::make_unique<LoopWatch>([this] { loopEntered(); });
        // Each pass of the event loop starts with one of these two: the state
        // that the previous pass's handlers left is looked at before the
        // thread may sleep.
        if (auto* dispatcher = QAbstractEventDispatcher::instance(timer_.thread())) {
            QObject* context = notifier_ ? static_cast<QObject*>(notifier_.get()) : qtimer_.get();
            // The connections end with their context, which this driver owns.
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                             [this] { rearm(); });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, context, [this] { rearm(); });
        }
        rearm();
    }

private:
    // A handler lets the message loop run, so timers may fire: a quiet timer
    // that has work again and is due fires right here, before what is
    // already queued (a repaint of what that handler changed), so the two
    // are painted as one.
    void loopEntered() {
        if (timer_.isActive() && !timer_.inHandler() && !timer_.quiet()) {
            const double n = now();
            if (timer_.schedule_.dueAt(n)) {
                fire(n);
                return;
            }
        }
        rearm();
    }

    void onTimerfd() {
        std::uint64_t expirations = 0;
        // Nothing to read: a re-arm since the wake-up was queued cleared it.
        if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) return;
        // The one-shot deadline has been spent.
        armed_ = {};
        if (!timer_.isActive() || timer_.quiet()) {
            rearm();
            return;
        }
        const double n = now();
        // The deadline moved later after this expiry was queued: wait for it.
        if (!timer_.schedule_.dueAt(n)) {
            rearm();
            return;
        }
        fire(n);
    }

    void onTimeout() {
        if (!timer_.isActive() || timer_.quiet()) return;
        const double n = now();
        // Qt counts whole milliseconds; a wake-up well before the deadline waits again.
        if (n < timer_.deadline() - 0.5) {
            rearm();
            return;
        }
        fire(n);
    }

    void fire(double n) {
        // Nothing may unwind through Qt's event dispatch.
        try {
            timer_.elapse(n);
        } catch (const std::exception& e) {
            qWarning("HiResTimer %s: handler failed: %s", qPrintable(timer_.objectName()), e.what());
        } catch (...) {
            qWarning("HiResTimer %s: handler failed", qPrintable(timer_.objectName()));
        }
    }

    HiResTimer& timer_;
    int fd_ = -1;
    timespec armed_{}; // what the timerfd holds: all zero when disarmed
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> qtimer_;
    std::unique_ptr<LoopWatch> loopWatch_;
};

std::unique_ptr<TimerDriver> MonotonicClock::createDriver(HiResTimer& timer) {
    return std::make_unique<ProductionDriver>(timer);
}

Clock& productionClock() {
    return monotonicClock();
}

timespec productionDeadline(double ms) {
    return monotonicClock().toMonotonic(ms);
}

// ---------------------------------------------------------------------------
// Virtual clock

class VirtualClock::Driver final : public TimerDriver {
public:
    Driver(VirtualClock& clock, HiResTimer& timer) : clock_(&clock), timer_(timer) {
        clock.drivers_.push_back(this);
    }
    ~Driver() override {
        if (clock_) std::erase(clock_->drivers_, this);
    }
    double now() const override { return clock_ ? clock_->now_ : frozenAt_; }
    // The clock looks at every timer's deadline when it moves; nothing to arm.
    void rearm() override {}

    // The clock is going away: the timer keeps its settings but never fires again.
    void detach() {
        frozenAt_ = clock_->now_;
        clock_ = nullptr;
    }

    VirtualClock* clock_;
    HiResTimer& timer_;
    double frozenAt_ = 0.0;
};

VirtualClock::VirtualClock() = default;

VirtualClock::~VirtualClock() {
    for (Driver* d : drivers_)
        d->detach();
}

std::unique_ptr<TimerDriver> VirtualClock::createDriver(HiResTimer& timer) {
    timer.order_ = nextOrder_++;
    return std::make_unique<Driver>(*this, timer);
}

HiResTimer* VirtualClock::nextDue(double limit, bool runnableOnly) const {
    HiResTimer* best = nullptr;
    for (Driver* d : drivers_) {
        HiResTimer& t = d->timer_;
        if (!t.isActive() || (runnableOnly && t.inHandler())) continue;
        const double due = t.deadline();
        if (due > limit + TickSchedule::Slack) continue;
        if (!best || due < best->deadline() || (due == best->deadline() && t.order_ < best->order_))
            best = &t;
    }
    return best;
}

void VirtualClock::runUntil(double t) {
    // Handlers may move the clock themselves (a nested wait); time never goes back.
    while (HiResTimer* next = nextDue(t, false)) {
        now_ = std::max(now_, next->deadline());
        next->elapse(now_);
    }
    now_ = std::max(now_, t);
}

void VirtualClock::advance(double ms) {
    if (ms > 0)
        runUntil(now_ + ms);
    else
        runDue();
}

bool VirtualClock::runNext() {
    HiResTimer* next = nextDue(std::numeric_limits<double>::infinity(), true);
    if (!next) return false;
    runUntil(next->deadline());
    return true;
}

// ---------------------------------------------------------------------------
// HiResTimer

HiResTimer::HiResTimer(const QString& objectName, QObject* parent) : QObject(parent) {
    setObjectName(objectName);
    driver_ = services().clock().createDriver(*this);
    restart();
}

HiResTimer::~HiResTimer() = default;

void HiResTimer::setInterval(double ms) {
    schedule_.interval = std::isfinite(ms) ? ms : 0.0;
    restart();
}

std::int32_t HiResTimer::intervalMs() const {
    return static_cast<std::int32_t>(
        std::clamp(std::nearbyint(schedule_.interval), double(INT32_MIN), double(INT32_MAX)));
}

void HiResTimer::setQuietWhile(std::function<bool()> quiet) {
    quiet_ = std::move(quiet);
    if (quiet_) driver_->watchQuiet();
}

void HiResTimer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on)
        restart();
    else
        driver_->rearm();
}

bool HiResTimer::isActive() const {
    return enabled_ && schedule_.interval > 0.0;
}

double HiResTimer::deadline() const {
    return schedule_.deadline();
}

void HiResTimer::restart() {
    schedule_.restart(driver_->now());
    driver_->rearm();
}

void HiResTimer::elapse(double now) {
    schedule_.elapse(now);
    if (inHandler_) {
        // Never nested: the tick that fell due inside the handler is dropped.
        driver_->rearm();
        return;
    }

    QPointer<HiResTimer> self(this);
    struct HandlerScope {
        QPointer<HiResTimer>& timer;
        explicit HandlerScope(QPointer<HiResTimer>& t) : timer(t) { timer->inHandler_ = true; }
        ~HandlerScope() {
            if (timer) timer->inHandler_ = false;
        }
    } scope(self);
    emit Timer();
    if (self) driver_->rearm();
}

} // namespace platform
