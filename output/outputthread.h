#pragma once
// The output thread: HiResTimer20's ticks, and the device calls of each frame,
// away from the user-interface thread, so that nothing that holds the window
// (a long handler, a slow repaint, a modal box) delays the frames on stage and
// no frame (a parallel-port frame spins for its whole length) holds the window.
//
// What a frame sends. The console's state belongs to the user-interface
// thread, which keeps writing it as it always did. At every moment at which
// that thread stands between two steps - a handler has ended, a handler lets
// the message loop run, a device section ends, the loop goes idle - it
// publishes a Snapshot of what a tick reads: the interface choice, the
// parallel-port address and counts, whether the tick is on, and the whole
// output buffer. A tick on the output thread sends the latest snapshot: the
// levels of one moment, never half of a recomputation.
//
// When it is sent. The tick takes the device lock (devicelock.h) first, then
// the snapshot: an opening or closing in progress finishes before the frame,
// and the snapshot is at least as new as the devices it goes to.
//
// What the devices report. A box a driver shows from the output thread, and
// what the console must do about a failure (onUiThread), go to the
// user-interface thread through one queue (platform::UiQueue): in order, one
// box at a time (never on top of a box the user-interface thread shows), a
// repeated report merged into the one on screen, and never inside a step list
// that holds the operator's input.
//
// On a virtual clock (tests) there is no thread: the timer fires on the test's
// thread when the clock moves, and the tick sends the console as it stands.

#include "console/state.h"
#include "platform/eventpump.h"
#include "platform/uiqueue.h"

#include <QMetaObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Lumivor;

namespace platform {
class TickThread;
}

namespace output {

// What one output tick reads of the console.
struct Snapshot {
    bool InterfaceChosen = false;
    bool TickOn = false; // HiResTimer20 enabled with an interval
    std::uint8_t Scelta = SceltaNone;
    std::uint8_t ProVariant = 0;
    std::int32_t Selected_Device = 0;
    std::int16_t LptBase = 0;
    std::uint8_t LptNumber = 0;
    std::int16_t Primo = 0;
    std::int16_t Secondo = 0;
    std::uint8_t ProPortNumb = 0; // named in the serial Pro's failure report
    Array1<std::uint8_t, OutputSlots> OutputLevels{};
};

// The latest of the values one thread publishes, for one other thread to
// read; neither ever waits for the other (three slots change hands).
template <typename T> class Latest {
public:
    // The publishing thread only.
    void publish(const T& value) {
        slots_[back_] = value;
        back_ = middle_.exchange(back_ | Fresh, std::memory_order_acq_rel) & Slot;
    }
    // The reading thread only: the latest value published.
    const T& read() {
        if (middle_.load(std::memory_order_relaxed) & Fresh)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & Slot;
        return slots_[front_];
    }

private:
    static constexpr int Slot = 3;
    static constexpr int Fresh = 4;
    std::array<T, 3> slots_{};
    int back_ = 0;
    std::atomic<int> middle_{1};
    int front_ = 2;
};

class OutputThread final : platform::LoopListener {
public:
    // After the console's HiResTimer20 exists; its ticks run HiResTimer20_Timer.
    explicit OutputThread(Lumivor& console);
    ~OutputThread() override;
    // Stops the ticks for good, after the frame in progress (not while this
    // thread holds the device lock).
    void stop();

    bool threaded() const { return threaded_; }
    // On the user-interface thread: the console as it stands becomes what the next frame sends.
    void publish();
    // What a tick sends: on the user-interface thread the console as it stands,
    // elsewhere the latest published.
    Snapshot snapshot();
    // Runs fn on the user-interface thread: at once when called there, else
    // through the queue, as soon as that thread is free (never, when the
    // console is gone by then).
    void onUiThread(std::function<void()> fn);
    // A device failure, from any thread: shown in an OK box once this tick is
    // over and the user-interface thread is free, through the queue.
    void reportFailure(const QString& text);
    // The ticks' thread (the benchmark asks it when the running tick was due).
    platform::TickThread& ticks() { return *ticks_; }

private:
    void loopEntered() override;
    void loopLeft() override;

    Lumivor& console_;
    platform::UiQueue reports_;
    bool threaded_ = false;
    Latest<Snapshot> published_;
    // Device holds let go for each nested run of the message loop.
    std::vector<int> released_;
    QMetaObject::Connection idle_;
    std::unique_ptr<platform::TickThread> ticks_;
};

} // namespace output
