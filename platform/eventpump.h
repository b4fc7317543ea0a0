#pragma once

// Yielding to the message loop, and the abort token that lets waiting loops leave.
//
// A loop that runs on the user-interface thread and waits for a counter that a
// timer moves (a timed fade) calls waitForEvent() once per pass and checks an
// AbortWatch, so a console reset or the end of the program lets it leave:
//
//     platform::AbortWatch abort;
//     while (step < 256 && !abort.raised()) { recompute(); platform::waitForEvent(); }

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets pending events run, then returns.
    virtual void yield() = 0;
    // Lets pending events run; if there were none, waits until the next one
    // arrives. The simulated form moves the virtual clock to the next timer
    // tick and throws std::runtime_error when no timer will ever fire.
    virtual void waitForEvent() = 0;

    // While input is held (see InputHold), yields run timers and everything
    // else but leave the operator's input waiting in the queue.
    void holdInput() { ++inputHolds_; }
    void releaseInput();
    bool inputHeld() const { return inputHolds_ > 0; }
    // Boxes open on the user-interface thread (see OpenBox).
    void boxOpened() { ++openBoxes_; }
    void boxClosed();
    bool boxOpen() const { return openBoxes_ > 0; }
    // Runs fn once no hold stands and no box is open any more: at once when
    // so, else when the last of them ends (fn should only hand work on, not do
    // it there).
    void whenFree(std::function<void()> fn);

private:
    void runWhenFree();

    int inputHolds_ = 0;
    int openBoxes_ = 0;
    std::vector<std::function<void()>> whenFree_;
};

// Taken by a step list that must finish as one although its steps yield (a
// fader write whose handler yields): the operator's input waits until the
// list has finished and then acts on the state the list left.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

private:
    EventPump* pump_;
};

// Taken on the user-interface thread for as long as a message box or a file
// dialog is open there, whoever asked for it: both are modal windows run from
// the middle of a handler, and what another thread hands to that thread
// (UiQueue) waits until no such window is open, instead of opening on top of
// one. Boxes may nest; the last one closed counts.
class OpenBox {
public:
    OpenBox();
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

private:
    EventPump* pump_;
};

// The production pump: QCoreApplication::processEvents.
EventPump& productionEventPump();

// Raised by the console reset and by the end of the program. Loops take an
// AbortWatch when they start and leave once it reports raised.
class AbortToken {
public:
    void raise() noexcept { ++generation_; }
    std::uint64_t generation() const noexcept { return generation_; }

private:
    std::uint64_t generation_ = 0;
};

// The token of the current services.
AbortToken& abortToken();

// Remembers the token's generation when taken; raised() once it moved on.
class AbortWatch {
public:
    AbortWatch();
    bool raised() const;

private:
    AbortToken* token_;
    std::uint64_t start_;
};

// The current services' pump (see EventPump).
void yield();
void waitForEvent();

// True on the user-interface thread (the application object's), and on any
// thread while there is no application object.
bool onUserInterfaceThread();

// Told whenever a handler lets the message loop run (yield, waitForEvent, a
// message box, a file dialog) on the user-interface thread, and when the loop
// hands back: the moments at which other events, ticks included, run between
// a handler's steps. Listeners are registered on that thread.
class LoopListener {
public:
    LoopListener();
    virtual ~LoopListener();
    LoopListener(const LoopListener&) = delete;
    LoopListener& operator=(const LoopListener&) = delete;
    virtual void loopEntered() = 0;
    virtual void loopLeft() = 0;
};

// Around one such run of the message loop: tells every listener, last
// registered first on the way in and in the other order on the way out.
// Nothing on any other thread.
class LoopRun {
public:
    LoopRun();
    ~LoopRun();
    LoopRun(const LoopRun&) = delete;
    LoopRun& operator=(const LoopRun&) = delete;

private:
    bool active_;
};

} // namespace platform
