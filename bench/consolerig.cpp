/*
 * Shared helpers and the ConsoleRig that the benchmark sections build on: a formatter, progress
 * lines, a wait that keeps events running, tick statistics from recorded frames, and the rig's
 * setup and teardown. The rig moves into an empty temporary directory, loads and shows the
 * console, points the frame recorder's lateness probe at the output ticks, and labels each
 * HiResTimer tick for the dispatch watch. Callers stop measuring when selectOutput fails.
 * reportDispatches reads what dispatchwatch gathered between its start and stop.
 */
#include "bench/consolerig.h"

#include "console/lumivor.h"
#include "fader/scroller.h"
#include "output/outputthread.h"
#include "platform/hirestimer.h"
#include "platform/tickthread.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace bench {

namespace {

constexpr int kPollMs = 5;

} // namespace

std::string fmt(const char* format, double a, double b, double c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

void progress(const std::string& what) {
    std::cerr << "lumivor_bench: " << what << "..." << std::endl;
}

// The deadline ends the wait after limitMs even if done never holds. With done given, it is
// checked every kPollMs, so the wait can run up to one poll past the moment it first holds.
void runFor(double limitMs, const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(limitMs));
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(kPollMs);
    }
    loop.exec();
}

// Frames outside [from, to] are skipped, so a period is taken only between consecutive in-range
// frames and ticks is one less than the frames kept. For example, frames at 0, 40 and 81 ms with
// period 40 give periods 40 and 41, deviations 0 and 1, and ticks 2. Lateness comes from every
// in-range frame whose lateMs is not NaN. With no periods, every statistic stays NaN.
TickStats tickStats(const std::vector<FrameRecorder::Frame>& frames, double period, double from, double to) {
    std::vector<double> periods, deviations, lateness;
    const FrameRecorder::Frame* last = nullptr;
    for (const auto& f : frames) {
        if (f.ms < from || f.ms > to) continue;
        if (!std::isnan(f.lateMs)) lateness.push_back(f.lateMs);
        if (last) {
            periods.push_back(f.ms - last->ms);
            deviations.push_back(std::fabs(periods.back() - period));
        }
        last = &f;
    }
    TickStats s;
    s.ticks = static_cast<int>(periods.size());
    if (periods.empty()) return s;
    s.median = median(periods);
    s.mean = mean(periods);
    s.p99Deviation = percentile(deviations, 99);
    s.maxPeriod = *std::max_element(periods.begin(), periods.end());
    s.lateMedian = median(lateness);
    s.lateP99 = percentile(lateness, 99);
    return s;
}

// Member order matters: services_ are installed and the working directory is changed before the
// console exists, so it loads default settings on the bench services.
ConsoleRig::ConsoleRig() : previousDir_(QDir::currentPath()) {
    // An empty working directory: default settings, no show.
    QDir::setCurrent(workDir_.path());
    console_ = std::make_unique<Lumivor>();
    console_->runHandler("Form_Load", [this] { console_->Form_Load(); });
    console_->show();
    // Asked inside the tick, on the output thread: when was the running tick due.
    recorder_.setLatenessProbe(
        [&ticks = console_->Output->ticks()] { return platform::productionClock().now() - ticks.dueAt(); });
    // Connected after the console's own handlers, so it names the timer whose tick just ran.
    for (platform::HiResTimer* t : console_->findChildren<platform::HiResTimer*>())
        QObject::connect(t, &platform::HiResTimer::Timer, [t] { labelDispatch(t->objectName()); });
    // Lets the events queued by loading and showing run for 300 ms before any measurement.
    runFor(300);
}

// The console is destroyed while the temporary directory is still current, so anything written
// relative to it during teardown stays there.
ConsoleRig::~ConsoleRig() {
    console_->hide();
    console_.reset();
    QDir::setCurrent(previousDir_);
}

void ConsoleRig::run(const char* name, const std::function<void()>& handler) {
    console_->runHandler(name, handler);
}

// Clears the recorder after triggering the menu item, so only frames sent after the choice count,
// then waits up to 1 s for three of them.
bool ConsoleRig::selectOutput(std::string& why) {
    console_->Velleman->trigger();
    recorder_.clear();
    runFor(1000, [this] { return recorder_.frameCount() >= 3; });
    if (recorder_.frameCount() >= 3) return true;
    std::ostringstream o;
    o << "no output frames after choosing \"Velleman K8062\" (Scelta " << int(console_->Scelta)
      << ", HiResTimer20 interval " << console_->HiResTimer20->interval() << " ms, enabled "
      << console_->HiResTimer20->isEnabled() << "): Velleman_Click or HiResTimer20_Timer not built?";
    why = o.str();
    return false;
}

// A fader that throws or has no effect falls back to setting the timer directly, so the
// measurement still runs at the wanted period. note is written only on that fallback; otherwise it
// keeps what the caller passed.
void ConsoleRig::setPeriod(int ms, std::string& note) {
    try {
        console_->Scroller1->letValue(ms);
    } catch (const std::exception&) {
    }
    if (console_->HiResTimer20->interval() != ms) {
        console_->HiResTimer20->setInterval(ms);
        note = "period set on the timer: the refresh fader did not set it";
    }
}

double loadAverage() {
    double load[1] = {NAN};
    // getloadavg returns how many samples it filled; anything but 1 gives NaN.
    return getloadavg(load, 1) == 1 ? load[0] : NAN;
}

void reportMachineNoise(Report& report, const std::string& phase, WakeProbe& probe) {
    // take() drains the probe's samples, so each phase reports only the wake-ups since the
    // previous take.
    const std::vector<double> late = probe.take();
    if (late.empty()) return;
    const auto over = std::count_if(late.begin(), late.end(), [](double ms) { return ms >= 2.0; });
    report.info("machine", phase + ": p99 wake-up lateness of an idle thread", percentile(late, 99), "ms",
                fmt("max %.2f ms; ", *std::max_element(late.begin(), late.end())) + std::to_string(over) +
                    " of " + std::to_string(late.size()) + " wake-ups 2 ms or more late");
}

// The first of up to three longest dispatches is the headline value; the others go into its note.
// With no goal it is reported for information only, otherwise it passes when strictly under
// goalMs. The result is NaN when nothing was recorded.
double reportDispatches(Report& report, const std::string& phase, const Placement& place,
                        const std::string& goal, double goalMs) {
    const auto longest = longestDispatches(3);
    if (longest.empty()) return NAN;
    auto describe = [&](const Dispatch& d) {
        std::string s = fmt("CPU %.2f ms", d.cpuMs);
        if (place) s += ", " + place(d.atMs);
        return s + ": " + d.what;
    };
    std::string others;
    for (std::size_t i = 1; i < longest.size(); ++i)
        others += fmt("; %.2f ms (", longest[i].ms) + describe(longest[i]) + ")";
    const std::string name = phase + ": longest event";
    const std::string note = describe(longest[0]) + others;
    if (goal.empty())
        report.info("UI thread", name, longest[0].ms, "ms", note);
    else
        report.goal("UI thread", name, longest[0].ms, "ms", goal, longest[0].ms < goalMs, note);
    report.info("UI thread", phase + ": time inside events", dispatchBusyFraction() * 100, "%");
    return longest[0].ms;
}

} // namespace bench
