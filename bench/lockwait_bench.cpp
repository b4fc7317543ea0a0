// How long a device that stops taking data, or a port search, holds up the
// other side of the device lock: the real console on production timers, its
// FTDI chips and serial ports simulated.
//
// - A stalled FTDI chip (Open DMX USB, DMX USB Pro over D2XX): every write
//   waits out its time-out and takes nothing (after a second the device counts
//   as failed). Meanwhile the user-interface thread runs a device handler every
//   few milliseconds; its longest wait for the lock and the longest tick are
//   reported.
// - While the Dravik's parallel-port output runs, the longest wait of a tick
//   for the lock during the opening of a DMX USB Pro over D2XX (its settle
//   sleeps of 50 and 40 ms) and during a port search for the serial DMX USB
//   Pro over 16 ports that open and never answer.

#include "bench/benchservices.h"
#include "bench/sections.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "output/devicelock.h"
#include "output/opendmx.h"
#include "output/outputthread.h"
#include "platform/ftd2xx_sim.h"
#include "platform/hirestimer.h"
#include "platform/out32_sim.h"
#include "platform/serialport_sim.h"
#include "platform/tickthread.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace bench {

namespace {

constexpr int kStallRunMs = 3000;
constexpr int kHandlerEveryMs = 7;

// Lets events run for ms; every `every` ms runs step (when given).
void runFor(int ms, int every = 0, const std::function<void()>& step = {}) {
    QEventLoop loop;
    QTimer deadline, repeat;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (step) QObject::connect(&repeat, &QTimer::timeout, step);
    deadline.start(ms);
    if (step) repeat.start(every);
    loop.exec();
}

std::string ms(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f ms", value);
    return buf;
}

// A console in a fresh folder on the production clock.
struct Desk {
    BenchServices services;
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    platform::ftdi::ScopedSimulation ftdi;
    platform::lpt::ScopedSimulation lpt;
    std::unique_ptr<Lumivor> console;

    Desk() {
        QDir::setCurrent(dir.path());
        platform::serial::useSimulated(true);
        console = std::make_unique<Lumivor>();
        console->LptNumber = 2;
        console->LptBase = 0x378;
        // Boxes answer at once: a failure's box must not hold the run.
        services.messageBoxes().setDefaultAnswer(platform::MsgResult::OK);
    }
    ~Desk() {
        console.reset();
        if (OpenDmxIsOpen) OpenDmxClose();
        platform::serial::useSimulated(false);
        QDir::setCurrent(previousDir);
    }
};

void stalledChip(Report& report, const char* interface, double period,
                 const std::function<void(Lumivor&)>& choose) {
    const std::string section = std::string("stalled device: ") + interface;
    Desk desk;
    desk.ftdi.bus().addProWidget();
    Lumivor& c = *desk.console;
    choose(c);
    if (c.Scelta == SceltaNone || !c.Output->threaded()) {
        report.missing(section, "(section)", "the interface could not be chosen");
        return;
    }
    runFor(200);
    {
        const output::DeviceLock::Hold devices;
        desk.ftdi.bus().device(0).setStalled(true);
    }
    output::DeviceLock::takeLongestWait(true);
    c.Output->ticks().takeLongestTick();
    // A device handler of the "&Setup" menu every few ms: it takes the lock
    // (closing a serial port that is not open changes nothing).
    runFor(kStallRunMs, kHandlerEveryMs, [&] { c.runHandler("closePro", [&] { c.closePro(); }); });
    const double waited = output::DeviceLock::takeLongestWait(true);
    const double tick = c.Output->ticks().takeLongestTick();
    report.goal(
        section, "longest wait of the window for the device lock", waited, "ms",
        "< " + ms(period) + " (one period)", waited < period,
        "a tick's writes share a 30 ms budget; with the library's 5 s bound each tick held the lock 5-10 s");
    report.info(section, "longest tick", tick, "ms");
}

struct Held {
    double took;   // the handler, ms
    double waited; // the longest wait of a tick for the device lock meanwhile, ms
};

// A device handler run while the Dravik's output ticks every 10 ms.
Held whileTheDravikRuns(const std::function<void(Desk&)>& prepare,
                        const std::function<void(Lumivor&)>& handler) {
    Desk desk;
    prepare(desk);
    Lumivor& c = *desk.console;
    emit c.Dravik->aboutToShow();
    c.Scroller1->letValue(10);
    runFor(200);
    output::DeviceLock::takeLongestWait(false);
    const double start = platform::productionClock().now();
    handler(c);
    const double took = platform::productionClock().now() - start;
    return {took, output::DeviceLock::takeLongestWait(false)};
}

} // namespace

void measureLockWaits(Report& report) {
    std::cerr << "lumivor_bench: devices that stall, and a port search, against the device lock..."
              << std::endl;
    stalledChip(report, "Open DMX USB", 50, [](Lumivor& c) { c.USB->trigger(); });
    stalledChip(report, "DMX USB Pro (D2XX)", 40, [](Lumivor& c) { c.USB2->trigger(); });

    const auto opening = whileTheDravikRuns([](Desk& desk) { desk.ftdi.bus().addProWidget(); },
                                            [](Lumivor& c) { c.USB2->trigger(); });
    const char* section = "DMX USB Pro (D2XX) opening";
    report.info(section, "opening", opening.took, "ms", "settle sleeps of 50 and 40 ms, the answer's 40 ms");
    report.goal(section, "longest wait of a tick for the device lock", opening.waited, "ms", "< 20 ms",
                opening.waited < 20, "settle sleeps that held the lock: 90 ms");

    const auto search = whileTheDravikRuns(
        [](Desk&) {
            for (int p = platform::serial::MinPort; p <= platform::serial::MaxPort; ++p)
                platform::serial::simPort(p).present = true;
        },
        [](Lumivor& c) { c.Entteccs->trigger(); });
    section = "port search, 16 ports that never answer";
    report.info(section, "search and opening", search.took, "ms", "16 x 50 ms for each port to answer");
    report.goal(section, "longest wait of a tick for the device lock", search.waited, "ms",
                "< 70 ms (one period)", search.waited < 70,
                "the search held the lock throughout: about 800 ms");
}

} // namespace bench
