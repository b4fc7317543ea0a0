// What another thread hands to the user-interface thread (platform::UiQueue):
// boxes and actions in the order they were handed over, a box whose text is
// open or waiting already merged into it, and one box at a time: nothing of
// the queue opens while any box of the console is open, whoever opened it (a
// box of the user-interface thread, a box inside a box, a file dialog), nor
// while a step list holds the input; what waits comes once the last is over.

#include "platform/eventpump.h"
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "platform/services.h"
#include "platform/uiqueue.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <thread>

using namespace platform;

namespace {

// Every box and file dialog, written down with the number of them open as it
// opened (itself included). One that has a hook runs it (once) while it is open;
// then it lets the message loop run once, as a real one does all along.
class Windows final : public MessageBoxes, public FileDialogs {
public:
    MsgResult show(const MessageBoxRequest& r) override {
        open(r.text);
        return MsgResult::OK;
    }
    FileDialogResult run(const FileDialogRequest& r) override {
        open(QStringLiteral("dialog ") + r.title);
        return {};
    }
    void note(const QString& what) { log << what + QStringLiteral(" @") + QString::number(depth); }

    QStringList log;
    std::map<QString, std::function<void()>> whileOpen;

private:
    void open(const QString& what) {
        ++depth;
        note(what);
        if (auto hook = whileOpen.extract(what)) hook.mapped()();
        QCoreApplication::processEvents();
        --depth;
    }
    int depth = 0;
};

// One line a step, legible in a failure message.
std::string lines(const QStringList& log) {
    return ("\n" + log.join(QLatin1Char('\n'))).toStdString();
}

struct Queue : ::testing::Test {
    Windows windows;
    AbortToken abort;
    SimulatedProgram program;
    // The production pump: input holds as the console takes them.
    Services set{productionClock(), productionEventPump(),       abort, windows, windows,
                 program,           productionWorkingDirectory()};
    Services* previous = installServices(&set);
    UiQueue queue;

    ~Queue() override { installServices(previous); }

    // Hands texts over as the output thread does: MsgBox on a thread of its own.
    void report(const QStringList& texts) {
        std::thread([&] {
            const UiQueue::ReportsGoTo to(&queue);
            for (const QString& text : texts)
                MsgBox(text);
        }).join();
    }
    void action(const QString& name) {
        queue.post([this, name] { windows.note(name); });
    }
    // The loop runs what is due (each drain, each box, hands on at most a few times).
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(Queue, WhatComesWaitsWhileAnyBoxIsOpenAndComesOnceInOrderAfterTheLast) {
    struct Case {
        const char* name;
        // Opens what holds the queue, runs `meanwhile` while it stands, and
        // notes "closed" once it is over.
        std::function<void(Queue&, const std::function<void()>& meanwhile)> open;
        QStringList opened; // what it wrote down itself
    };
    const Case cases[] = {
        {"a box of the user-interface thread",
         [](Queue& t, const auto& meanwhile) {
             t.windows.whileOpen["Enttec Open DMX USB ok!"] = meanwhile;
             MsgBox(QStringLiteral("Enttec Open DMX USB ok!"));
             t.windows.note("closed");
         },
         {"Enttec Open DMX USB ok! @1"}},
        {"a box inside a box, the outer one still open as the inner one closes",
         [](Queue& t, const auto& meanwhile) {
             t.windows.whileOpen["Inner"] = meanwhile;
             t.windows.whileOpen["Outer"] = [] { MsgBox(QStringLiteral("Inner")); };
             MsgBox(QStringLiteral("Outer"));
             t.windows.note("closed");
         },
         {"Outer @1", "Inner @2"}},
        {"a file dialog",
         [](Queue& t, const auto& meanwhile) {
             t.windows.whileOpen["dialog Open Show"] = meanwhile;
             FileDialogRequest request;
             request.title = QStringLiteral("Open Show");
             getOpenFileName(request);
             t.windows.note("closed");
         },
         {"dialog Open Show @1"}},
        {"a box opened by a handler that another handler's yield runs",
         [](Queue& t, const auto& meanwhile) {
             t.windows.whileOpen["Yielded"] = meanwhile;
             QMetaObject::invokeMethod(
                 qApp,
                 [&t] {
                     MsgBox(QStringLiteral("Yielded"));
                     t.windows.note("closed");
                 },
                 Qt::QueuedConnection);
             // What waited may come in this yield too, once the box is closed.
             yield();
         },
         {"Yielded @1"}},
        {"a step list that holds the input",
         [](Queue& t, const auto& meanwhile) {
             {
                 const InputHold hold;
                 meanwhile();
                 yield();
             }
             t.windows.note("closed");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.log.clear();
        windows.whileOpen.clear();
        c.open(*this, [this] {
            report({"Write Start Code Failed!"});
            action("action");
            // Each again while it waits: nothing more.
            report({"Write DMX Failed!", "Write Start Code Failed!", "Write DMX Failed!"});
            QCoreApplication::processEvents();
        });
        settle();
        const QStringList after{"closed @0", "Write Start Code Failed! @1", "action @0",
                                "Write DMX Failed! @1"};
        EXPECT_EQ(lines(windows.log), lines(c.opened + after));
    }
}

// The queue's own box is open: the same text again adds nothing, another one
// comes after it, not inside it.
TEST_F(Queue, ItsOwnOpenBoxTakesNoOtherInsideAndARepeatOfItAddsNothing) {
    windows.whileOpen["Closed 1"] = [this] { report({"Closed 1", "Closed 2", "Closed 1"}); };
    report({"Closed 1"});
    settle();
    EXPECT_EQ(lines(windows.log), lines({"Closed 1 @1", "Closed 2 @1"}));
}

} // namespace
