#pragma once

// What another thread hands to the user-interface thread: a device failure the
// output thread found (a box), and what the console does about it (an action).
//
// It runs where operator input could run, in the order it was handed over:
// - never while a step list holds the input (platform::InputHold): it waits
//   for the hold's end, so a device's report cannot break into such a list;
// - one box at a time: while a box is open on that thread, the queue's own or
//   any other message box or file dialog (platform::OpenBox), what comes waits
//   for the last one to be closed, instead of opening box inside box;
// - a box whose text is open or waiting already is merged into it: a device
//   that fails again while its failure is on screen adds nothing.
//
// The hand-over is a queue under a mutex and an empty posted event, so it is
// ordered for every checker of threads, whatever Qt's event queue does inside.
//
//   platform::UiQueue reports;                 // made on the user-interface thread
//   reports.postBox("Write DMX Failed!");      // from any thread
//   reports.post([&] { console.Nessuna_Click(); });

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class UiQueue final : public QObject {
public:
    // On the user-interface thread. What is still queued when the queue is
    // destroyed is dropped.
    UiQueue();
    ~UiQueue() override;

    // From any thread.
    void post(std::function<void()> action);
    void postBox(const QString& text);

    // The queue that boxes asked for on this thread go to (see MsgBox), for
    // the lifetime of the object.
    class ReportsGoTo {
    public:
        explicit ReportsGoTo(UiQueue* queue);
        ~ReportsGoTo();
        ReportsGoTo(const ReportsGoTo&) = delete;
        ReportsGoTo& operator=(const ReportsGoTo&) = delete;

    private:
        UiQueue* previous_;
    };
    // The calling thread's queue; nullptr when none was named.
    static UiQueue* forThisThread();

protected:
    bool event(QEvent* e) override;

private:
    struct Item {
        QString box; // a box's text, or
        std::function<void()> action;
    };
    void push(Item item);
    void wake();
    void drain();

    std::mutex mutex_;
    std::deque<Item> items_;
    QString open_;       // the text of the box open now, empty when none
    bool woken_ = false; // an event is on its way or a drain will see new items
    // The user-interface thread's own.
    bool draining_ = false;
};

} // namespace platform
