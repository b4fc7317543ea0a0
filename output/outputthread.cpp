/*
 * Moves HiResTimer20's ticks onto a TickThread and feeds them the console's output state as
 * snapshots. The constructor publishes once before any tick, then starts the ticks. When they
 * really run on another thread, it republishes after every device-lock release and each time the
 * user-interface loop is about to block. snapshot() reads the live console on the user-interface
 * thread and the latest published copy anywhere else. Nested message loops give up every device
 * hold on entry and retake it on exit, kept as a stack in released_.
 */
#include "output/outputthread.h"

#include "console/lumivor.h"
#include "output/devicelock.h"
#include "platform/hirestimer.h"
#include "platform/tickthread.h"

#include <QAbstractEventDispatcher>

namespace output {

namespace {

// Copies only what a tick reads; TickOn comes from whether the timer is active, not from a stored
// flag.
Snapshot snapshotOf(const Lumivor& w) {
    Snapshot s;
    s.InterfaceChosen = w.InterfaceChosen;
    s.TickOn = w.HiResTimer20->isActive();
    s.Scelta = w.Scelta;
    s.ProVariant = w.ProVariant;
    s.Selected_Device = w.Selected_Device;
    s.LptBase = w.LptBase;
    s.LptNumber = w.LptNumber;
    s.Primo = w.Primo;
    s.Secondo = w.Secondo;
    s.ProPortNumb = w.ProPortNumb;
    s.OutputLevels = w.OutputLevels;
    return s;
}

} // namespace

OutputThread::OutputThread(Lumivor& console) : console_(console) {
    // Published before the first tick can ask.
    published_.publish(snapshotOf(console));
    ticks_ = std::make_unique<platform::TickThread>(*console.HiResTimer20, [this] {
        // A box a driver asks for during the tick goes to this console's queue.
        const platform::UiQueue::ReportsGoTo boxes(&reports_);
        console_.HiResTimer20_Timer();
    });
    // Without a thread, ticks run on the caller's thread and read the console directly, so none of
    // the publishing hooks below are installed.
    threaded_ = ticks_->threaded();
    if (!threaded_) return;
    DeviceLock::addReleaseHook(this, [this] { publish(); });
    // The catch-all: whatever changed outside a handler is published before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(console.thread()))
        idle_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &console,
                                 [this] { publish(); });
}

OutputThread::~OutputThread() {
    // Ticks stop first, so no frame is still running while the hook and the idle connection are
    // removed.
    stop();
    if (!threaded_) return;
    QObject::disconnect(idle_);
    DeviceLock::removeReleaseHook(this);
}

void OutputThread::stop() {
    ticks_.reset();
}

void OutputThread::publish() {
    if (threaded_) published_.publish(snapshotOf(console_));
}

Snapshot OutputThread::snapshot() {
    // Here the console is current, so a fresh copy is taken instead of the possibly older
    // published one.
    if (platform::onUserInterfaceThread()) return snapshotOf(console_);
    return published_.read();
}

void OutputThread::onUiThread(std::function<void()> fn) {
    if (platform::onUserInterfaceThread()) {
        fn();
        return;
    }
    reports_.post([c = &console_, fn = std::move(fn)] { c->runHandler("output report", fn); });
}

void OutputThread::reportFailure(const QString& text) {
    reports_.postBox(text);
}

void OutputThread::loopEntered() {
    if (!threaded_) return;
    publish();
    // Each nested loop pushes its own release token; loopLeft retakes the newest, so nested loops
    // unwind in order.
    released_.push_back(DeviceLock::releaseAll());
}

void OutputThread::loopLeft() {
    // An exit with no matching entry has nothing to retake and is ignored.
    if (!threaded_ || released_.empty()) return;
    DeviceLock::retake(released_.back());
    released_.pop_back();
    publish();
}

} // namespace output
