#pragma once

// Simulated platform services for tests. Create one at the start of a test,
// before the console: for its lifetime every service resolves to the
// simulated form, timers run on its VirtualClock, and the process works in a
// fresh temporary directory.
//
//     platform::SimulatedServices sim;
//     sim.messageBoxes().enqueueAnswer(platform::MsgResult::Yes);
//     Lumivor console;                 // its timers are on sim.clock()
//     sim.clock().advance(1000);       // one second of ticks, in time order

#include "platform/eventpump.h"
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/joystick_sim.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "platform/services.h"

#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace platform {

// Yield runs what the virtual clock has due; waitForEvent moves it to the
// next tick and throws std::runtime_error when no timer will ever fire.
class SimulatedEventPump final : public EventPump {
public:
    explicit SimulatedEventPump(VirtualClock& clock) : clock_(clock) {}
    void yield() override;
    void waitForEvent() override;
    int yields() const { return yields_; }
    // Runs at every yield and wait, before the clock moves: where operator
    // input that is waiting in the message loop would be handled. A test
    // delivers its input here, inside the handler that yields. Not while input
    // is held (InputHold): the input then waits for a later yield.
    void setInputHook(std::function<void()> hook) { input_ = std::move(hook); }

private:
    void deliverInput();

    VirtualClock& clock_;
    int yields_ = 0;
    std::function<void()> input_;
};

class SimulatedServices {
public:
    SimulatedServices();
    ~SimulatedServices();
    SimulatedServices(const SimulatedServices&) = delete;
    SimulatedServices& operator=(const SimulatedServices&) = delete;

    VirtualClock& clock() { return clock_; }
    SimulatedEventPump& pump() { return pump_; }
    AbortToken& abort() { return abort_; }
    SimulatedMessageBoxes& messageBoxes() { return messageBoxes_; }
    SimulatedFileDialogs& fileDialogs() { return fileDialogs_; }
    SimulatedProgram& program() { return program_; }
    // No joystick is plugged in until a test plugs one, whatever the machine has.
    joystick::SimulatedJoysticks& joysticks() { return joysticks_.sticks(); }
    // The temporary directory the test starts in (removed at the end).
    QString workDir() const;

private:
    VirtualClock clock_;
    SimulatedEventPump pump_{clock_};
    AbortToken abort_;
    SimulatedMessageBoxes messageBoxes_;
    SimulatedFileDialogs fileDialogs_;
    SimulatedProgram program_;
    joystick::ScopedSimulation joysticks_;
    std::unique_ptr<QTemporaryDir> tempDir_;
    QString previousDir_;
    Services set_;
    Services* previous_ = nullptr;
};

} // namespace platform
