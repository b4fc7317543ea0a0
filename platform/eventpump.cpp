/*
 * Implements the production and simulated pumps, the input-hold and open-box counts, and the
 * listener bracket around each run of the message loop. Work queued through whenFree waits until
 * both counts reach zero; the release that brings the last one to zero runs it. The free yield()
 * and waitForEvent() reach the current services' pump inside a LoopRun, so listeners hear of every
 * such run on the user-interface thread.
 */
#include "platform/eventpump.h"

#include "platform/services.h"
#include "platform/simulatedservices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

class QtEventPump final : public EventPump {
public:
    // With no application object there is no queue to run, and it returns at once.
    void yield() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(flags());
    }
    // Blocks until something arrives (a timer tick, input), so a loop that
    // waits for a counter does not keep a core busy.
    void waitForEvent() override {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(flags() | QEventLoop::WaitForMoreEvents);
    }

private:
    // Held input stays queued; Qt delivers it at the next yield without the hold.
    QEventLoop::ProcessEventsFlags flags() const {
        return inputHeld() ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    }
};

} // namespace

EventPump& productionEventPump() {
    static QtEventPump pump;
    return pump;
}

void EventPump::releaseInput() {
    // Each release undoes one hold; queued work runs only after the last release, and only if no
    // box is open.
    --inputHolds_;
    runWhenFree();
}

void EventPump::boxClosed() {
    --openBoxes_;
    runWhenFree();
}

void EventPump::runWhenFree() {
    if (inputHeld() || boxOpen()) return;
    // Moving the list out first means work that a queued function adds, for example after opening
    // a box, lands in a fresh list instead of the one being walked; clear() leaves the moved-from
    // vector in a known empty state.
    const auto waiting = std::move(whenFree_);
    whenFree_.clear();
    for (const auto& fn : waiting)
        fn();
}

void EventPump::whenFree(std::function<void()> fn) {
    if (inputHeld() || boxOpen())
        whenFree_.push_back(std::move(fn));
    else
        fn();
}

InputHold::InputHold() : pump_(&services().pump()) {
    pump_->holdInput();
}

InputHold::~InputHold() {
    pump_->releaseInput();
}

OpenBox::OpenBox() : pump_(&services().pump()) {
    pump_->boxOpened();
}

OpenBox::~OpenBox() {
    pump_->boxClosed();
}

AbortToken& abortToken() {
    return services().abort();
}

AbortWatch::AbortWatch() : token_(&abortToken()), start_(token_->generation()) {}

bool AbortWatch::raised() const {
    return token_->generation() != start_;
}

void yield() {
    // Listeners hear loopEntered before any event runs and loopLeft after, through the destructor,
    // even if the pump throws.
    LoopRun run;
    services().pump().yield();
}

void waitForEvent() {
    LoopRun run;
    services().pump().waitForEvent();
}

namespace {

// Registered on the user-interface thread, by the console's output.
std::vector<LoopListener*>& listeners() {
    static std::vector<LoopListener*> all;
    return all;
}

} // namespace

LoopListener::LoopListener() {
    listeners().push_back(this);
}

LoopListener::~LoopListener() {
    std::erase(listeners(), this);
}

bool onUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

LoopRun::LoopRun() : active_(onUserInterfaceThread()) {
    // Off that thread the listeners are left alone, and active_ makes the destructor skip them
    // too, so the in and out calls always pair.
    if (!active_) return;
    const auto& all = listeners();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->loopEntered();
}

LoopRun::~LoopRun() {
    if (!active_) return;
    for (LoopListener* l : listeners())
        l->loopLeft();
}

void SimulatedEventPump::deliverInput() {
    if (!input_ || inputHeld()) return;
    // A copy: the hook may replace itself.
    const std::function<void()> hook = input_;
    hook();
}

void SimulatedEventPump::yield() {
    ++yields_;
    deliverInput();
    clock_.runDue();
}

void SimulatedEventPump::waitForEvent() {
    ++yields_;
    deliverInput();
    // Unlike yield, a pass that runs no timer ends in an exception, so a waiting loop in a test
    // cannot spin forever.
    if (!clock_.runNext())
        throw std::runtime_error("waitForEvent: no timer will fire, the waiting loop would never end");
}

} // namespace platform
