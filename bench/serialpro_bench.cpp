// The DMX USB Pro on a serial port whose far end stops reading: the real
// console on production timers sends to a widget stand-in on the far end of a
// pseudo-terminal, which stops reading for a while and then reads again. How
// long a tick holds the user-interface thread meanwhile, and how soon the
// latest levels arrive once the widget reads again.

#include "bench/benchservices.h"
#include "bench/dispatchwatch.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "console/lumivor.h"
#include "output/outputthread.h"
#include "platform/hirestimer.h"
#include "platform/serialport.h"
#include "platform/tickthread.h"
#include "tests/output/widget_simulator.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace bench {

namespace {

constexpr int kPort = 4;
constexpr int kStallMs = 5000;
constexpr int kNormalMs = 2000;
constexpr int kResumeLimitMs = 5000;
constexpr double kTickGoalMs = 5;

// Lets events run for ms, or until done() holds (checked every millisecond).
void runFor(int ms, const std::function<bool()>& done = {}) {
    QEventLoop loop;
    QTimer deadline, poll;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done && done()) loop.quit();
    });
    deadline.start(ms);
    poll.start(1);
    loop.exec();
}

// The longest output tick since the last look, in ms: on the output thread
// when the tick has one, else the longest dispatch of the timer.
double longestTick(Lumivor& console) {
    if (console.Output->threaded()) return console.Output->ticks().takeLongestTick();
    return longestDispatchLabelled(QStringLiteral("HiResTimer20"));
}

std::string ms(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f ms", value);
    return buf;
}

} // namespace

void measureSerialStall(Report& report) {
    const char* section = "serial Pro, widget stops reading";
    std::cerr << "lumivor_bench: serial DMX USB Pro with a widget that stops reading..." << std::endl;
    BenchServices services;
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    testing_pro::WidgetSimulator widget(0x00B3C4D5);
    if (!widget.ok()) {
        report.missing(section, "(section)", "no pseudo-terminal");
        QDir::setCurrent(previousDir);
        return;
    }
    for (int p = platform::serial::MinPort; p <= platform::serial::MaxPort; ++p)
        platform::serial::mapPort(p,
                                  p == kPort ? widget.path() : QStringLiteral("/nonexistent/tty%1").arg(p));

    {
        Lumivor console;
        console.runHandler("Form_Load", [&] { console.Form_Load(); });
        QObject::connect(console.HiResTimer20, &platform::HiResTimer::Timer,
                         [] { labelDispatch(QStringLiteral("HiResTimer20")); });
        console.Entteccs->trigger();
        if (console.Scelta != SceltaPro || console.ProVariant != ProVcp) {
            report.missing(section, "(section)", "the serial DMX USB Pro could not be chosen");
        } else {
            startDispatchWatch();
            longestTick(console);
            runFor(kNormalMs);
            stopDispatchWatch();
            report.info(section, "longest tick, widget reading", longestTick(console), "ms");

            const std::size_t framesBefore = widget.received().size();
            widget.reading = false;
            startDispatchWatch();
            runFor(kStallMs);
            stopDispatchWatch();
            const double stalled = longestTick(console);
            report.goal(section, "longest tick, widget not reading for 5 s", stalled, "ms",
                        "< " + ms(kTickGoalMs), stalled < kTickGoalMs,
                        "until the fix every tick waited up to 1 s once the line's buffer was full");

            console.OutputLevels[1] = 222;
            const double resumed = platform::productionClock().now();
            widget.reading = true;
            runFor(kResumeLimitMs, [&] {
                const auto frames = widget.received();
                return frames.back().data.size() == 258 && frames.back().data[1] == 222;
            });
            const auto frames = widget.received();
            if (frames.back().data.size() == 258 && frames.back().data[1] == 222)
                report.info(
                    section, "reading again to the latest levels at the widget",
                    platform::productionClock().now() - resumed, "ms",
                    std::to_string(frames.size() - framesBefore) +
                        " frames arrived since the stall began (the line's buffer held the older ones); " +
                        std::to_string(widget.discarded()) + " bytes outside whole messages");
            else
                report.missing(section, "reading again to the latest levels at the widget",
                               "the latest levels did not arrive within 5 s");
            const auto& boxes = services.messageBoxes().shown();
            const auto reports = std::count_if(boxes.begin(), boxes.end(), [](const auto& b) {
                return b.request.text.startsWith(QStringLiteral("Write DMX Failed"));
            });
            report.info(section, "failure reports shown", double(reports), "", "once per lasting failure");
        }
        console.Nessuna_Click();
    }
    platform::serial::clearPortMap();
    QDir::setCurrent(previousDir);
}

} // namespace bench
