#include "platform/eventpump.h"

#include "platform/services.h"
#include "platform/simulatedservices.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <stdexcept>

namespace platform {

namespace {

class QtEventPump final : public EventPump {
public:
    void yield() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Blocks until something arrives (a timer tick, input), so a loop that
    // waits for a counter does not keep a core busy.
    void waitForEvent() override {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
};

} // namespace

EventPump& productionEventPump() {
    static QtEventPump pump;
    return pump;
}

AbortToken& abortToken() {
    return services().abort();
}

AbortWatch::AbortWatch() : token_(&abortToken()), start_(token_->generation()) {}

bool AbortWatch::raised() const {
    return token_->generation() != start_;
}

void yield() {
    services().pump().yield();
}

void waitForEvent() {
    services().pump().waitForEvent();
}

void SimulatedEventPump::yield() {
    ++yields_;
    clock_.runDue();
}

void SimulatedEventPump::waitForEvent() {
    ++yields_;
    if (!clock_.runNext())
        throw std::runtime_error("waitForEvent: no timer will fire, the waiting loop would never end");
}

} // namespace platform
