// The running console on real timers: the output tick's period at each
// refresh setting, idle and during a timed A/B fade; the fade's duration and
// its levels at the output; the process's CPU use idle and during a fade,
// offscreen and (measureShownCpu, in a process of its own) with the window
// shown on an X server.
//
// The console is the real window (offscreen, shown) on the production clock
// and event pump; its output goes to a K8062 stand-in that timestamps each
// frame (framerecorder.h). The interface is chosen through its menu item and
// the period through the refresh fader, as an operator does.

#include "bench/consolerig.h"
#include "bench/sections.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Under callgrind (valgrind --tool=callgrind --collect-atstart=no), each CPU
// window is collected and dumped on its own; elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace bench {

namespace {

constexpr double kCpuWindowMs = 10000;
constexpr int kCpuSliceMs = 2000;
constexpr int kCpuFadeSeconds = 10;

// The console's CPU use over a stretch, with nothing of the benchmark's own
// running meanwhile: no polling and no event timing on the UI thread, the
// probe thread asleep. Slices of kCpuSliceMs show the spread within it.
class CpuWindow {
public:
    CpuWindow(ConsoleRig& rig, std::string name)
        : rig_(rig), name_(std::move(name)), whole_(rig.cpuMeter()), slice_(rig.cpuMeter()),
          paints0_(paintsDispatched()) {
        rig_.probe().pause();
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        sampler_.setInterval(kCpuSliceMs);
        QObject::connect(&sampler_, &QTimer::timeout, [this] {
            slices_.push_back(slice_.percentOfCore());
            slice_ = rig_.cpuMeter();
        });
        sampler_.start();
    }
    ~CpuWindow() { stop(); }
    CpuWindow(const CpuWindow&) = delete;
    CpuWindow& operator=(const CpuWindow&) = delete;

    void stop() {
        if (stopped_) return;
        stopped_ = true;
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name_.c_str());
        sampler_.stop();
        percent_ = whole_.percentOfCore();
        wallMs_ = whole_.wallMs();
        paints_ = paintsDispatched() - paints0_;
        rig_.probe().resume();
    }
    double percent() const { return percent_; }
    std::string note() const {
        std::string n = fmt("over %.1f s", wallMs_ / 1000);
        if (!slices_.empty())
            n += fmt("; %.0f s slices %.2f-%.2f %%", kCpuSliceMs / 1000.0,
                     *std::min_element(slices_.begin(), slices_.end()),
                     *std::max_element(slices_.begin(), slices_.end()));
        return n + fmt("; %.0f widget paints", static_cast<double>(paints_));
    }

private:
    ConsoleRig& rig_;
    std::string name_;
    CpuMeter whole_;
    CpuMeter slice_;
    long long paints0_;
    QTimer sampler_;
    std::vector<double> slices_;
    bool stopped_ = false;
    double percent_ = NAN, wallMs_ = 0;
    long long paints_ = 0;
};

void reportTicks(Report& report, const std::string& when, double period, const TickStats& s,
                 const std::string& note) {
    const char* section = "output tick";
    const std::string name = when + " " + fmt("%.0f ms", period);
    if (s.ticks < kMinTicks) {
        report.missing(section, name,
                       "only " + std::to_string(s.ticks) + " ticks measured" +
                           (note.empty() ? "" : "; " + note));
        return;
    }
    const double meanError = std::fabs(s.mean - period) / period;
    report.goal(section, name + ": mean period", s.mean, "ms", fmt("%.0f ms +-0.5 %%", period),
                meanError <= 0.005, std::to_string(s.ticks) + " ticks" + (note.empty() ? "" : "; " + note));
    report.info(section, name + ": median period", s.median, "ms");
    report.goal(section, name + ": p99 |period - set|", s.p99Deviation, "ms", "< 2 ms", s.p99Deviation < 2.0);
    if (!std::isnan(s.lateP99))
        report.info(section, name + ": p99 lateness", s.lateP99, "ms",
                    fmt("tick after its scheduled moment; median %.2f ms", s.lateMedian));
}

// The same production timer with no console around it: what the machine and
// the timer alone give, to tell the console's share of any lateness apart.
void measureBareTimer(Report& report, int period, int ticks) {
    progress("bare timer at " + std::to_string(period) + " ms, no console");
    std::vector<FrameRecorder::Frame> frames;
    platform::HiResTimer timer(QStringLiteral("BenchTimer"));
    QEventLoop loop;
    QObject::connect(&timer, &platform::HiResTimer::Timer, [&] {
        frames.push_back(
            {nowMs(), 0, platform::productionClock().now() - (timer.deadline() - timer.interval())});
        if (static_cast<int>(frames.size()) > ticks) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(static_cast<int>(ticks * period * 1.5 + 1000));
    timer.setInterval(period);
    loop.exec();
    timer.setEnabled(false);
    const TickStats s = tickStats(frames, period);
    const std::string name = fmt("bare timer %.0f ms (no console)", period);
    if (s.ticks < kMinTicks) {
        report.missing("output tick", name, "only " + std::to_string(s.ticks) + " ticks");
        return;
    }
    report.info("output tick", name + ": mean period", s.mean, "ms",
                std::to_string(s.ticks) + " ticks; baseline");
    report.info("output tick", name + ": p99 |period - set|", s.p99Deviation, "ms", "baseline");
    report.info("output tick", name + ": p99 lateness", s.lateP99, "ms",
                fmt("baseline; median %.2f ms", s.lateMedian));
}

// ---- Idle ticks and idle CPU ------------------------------------------------------------------

void measureIdle(Report& report, ConsoleRig& rig) {
    for (int period : {10, 40, 50, 60, 70}) {
        progress("output tick at " + std::to_string(period) + " ms, idle");
        std::string note;
        rig.setPeriod(period, note);
        // Skip the tick that restarts the period.
        runFor(3.0 * period, {});
        rig.recorder().clear();
        const int wanted = kMinTicks + 1;
        runFor(wanted * period * 1.5 + 1000, [&] { return rig.recorder().frameCount() >= wanted; });
        reportTicks(report, "idle", period, tickStats(rig.recorder().frames(), period), note);
    }
}

// ---- Timed A/B fades --------------------------------------------------------------------------

struct FadeRun {
    bool ran = false;
    std::string why;       // when it did not run
    double expectedMs = 0; // 256 step intervals
    double goMs = 0;       // Go pressed to Go_Click back
    double startMs = 0;    // clock at Go
    double cpuPercent = NAN;
    std::string cpuNote;
    std::uint8_t from = 0, to = 0;
};

// Two-preset mode, masters full, channel 1: preset A dark, preset B full, set
// through the controls. Empty when the desk is ready, else what did not take.
std::string prepareCrossfade(Lumivor& c) {
    auto set = [](Scroller* f, int v) {
        try {
            f->letValue(v);
        } catch (const std::exception&) {
        }
    };
    if (c.SinglePresetMode == 1) emit c.SinglePreset->Click();
    if (c.SinglePresetMode != 0) return "the single-preset key did not switch to two-preset mode";
    // The master faders are upside down: 0 at the top is full.
    set(c.Master, 0);
    set(c.MasterA, 0);
    set(c.MasterB, 0);
    if (c.GrandMaster != 255 || c.MasterALevel != 255 || c.MasterBLevel != 255)
        return "the master faders did not bring the masters to full";
    set(c.BancoA[1], 255);
    set(c.BancoB[1], 0);
    if (c.PresetA[1] != 0 || c.PresetB[1] != 255) return "the channel 1 faders did not set presets A and B";
    return {};
}

// Go pressed with the fade time set to `seconds`; with a cpuWindow name a CPU
// window runs from Go to the fade's end.
FadeRun runFade(ConsoleRig& rig, int seconds, const std::string& cpuWindow = {}) {
    Lumivor& c = rig.console();
    FadeRun run;
    run.why = prepareCrossfade(c);
    if (!run.why.empty()) return run;
    try {
        c.Tempor->letValue(seconds);
    } catch (const std::exception&) {
    }
    const double stepMs = seconds * 1000.0 / 255.0;
    if (c.XfadeTime != seconds || std::fabs(c.HiResTimer11->interval() - stepMs) > 1e-6) {
        run.why = "the fade time fader did not set the A/B time";
        return run;
    }
    // Go acts only with the crossfader at an end.
    if (c.TransferNew->Value() != 0 && c.TransferNew->Value() != 255) {
        run.why = "the crossfader is not at an end";
        return run;
    }
    run.from = c.XfadePosition == 0 ? 0 : 255; // channel 1 follows the B weight
    run.to = 255 - run.from;
    run.expectedMs = 256 * stepMs;

    // A fade that never ends is stopped by the abort token, as a console reset would.
    QTimer guard;
    guard.setSingleShot(true);
    bool aborted = false;
    QObject::connect(&guard, &QTimer::timeout, [&rig, &aborted] {
        aborted = true;
        rig.services().abort().raise();
    });
    guard.start(static_cast<int>(run.expectedMs * 1.5 + 2000));

    rig.recorder().clear();
    std::optional<CpuWindow> cpu;
    if (!cpuWindow.empty()) cpu.emplace(rig, cpuWindow);
    run.startMs = nowMs();
    c.runHandler("Go_Click", [&] { c.Go_Click(); });
    run.goMs = nowMs() - run.startMs;
    if (cpu) {
        cpu->stop();
        run.cpuPercent = cpu->percent();
        run.cpuNote = cpu->note();
    }
    guard.stop();
    c.runHandler("Go_MouseUp", [&] { c.Go_MouseUp(1, 0, 0, 0); });

    if (run.goMs < 0.5 * run.expectedMs) {
        std::ostringstream o;
        o << "Go returned after " << run.goMs << " ms (XfadeTime " << c.XfadeTime << ", SinglePresetMode "
          << c.SinglePresetMode << ", BusyLock " << int(c.BusyLock) << "): Go_Click or FadeAB not built?";
        run.why = o.str();
        return run;
    }
    if (aborted) {
        run.why = "the fade did not end; stopped by the abort token after " + fmt("%.0f ms", run.goMs);
        return run;
    }
    run.ran = true;
    return run;
}

void reportFadeAccuracy(Report& report, const FadeRun& run, const std::vector<FrameRecorder::Frame>& frames,
                        int seconds) {
    const char* section = "A/B fade";
    const double stepMs = run.expectedMs / 256.0;
    const double error = (run.goMs - run.expectedMs) / run.expectedMs;
    report.goal(section, fmt("%.0f s fade: duration (Go to end)", seconds), run.goMs, "ms",
                fmt("%.1f ms +-1 %%", run.expectedMs), std::fabs(error) <= 0.01,
                fmt("%+.2f %% against %.0f x 256/255 s", error * 100, seconds));

    // The first frame with the end level: the weight reaches it on the 255th step.
    for (const auto& f : frames) {
        if (f.ms >= run.startMs && f.level == run.to) {
            report.info(section, "  end level first sent after", f.ms - run.startMs, "ms",
                        fmt("ideal %.1f ms (255 steps), plus up to one tick", 255 * stepMs));
            break;
        }
    }
    for (double part : {0.25, 0.5, 0.75}) {
        const double at = run.startMs + part * run.expectedMs;
        const FrameRecorder::Frame* nearest = nullptr;
        for (const auto& f : frames)
            if (!nearest || std::fabs(f.ms - at) < std::fabs(nearest->ms - at)) nearest = &f;
        const std::string name = fmt("  channel level at %.0f %% of the time", part * 100);
        if (!nearest || std::fabs(nearest->ms - at) > 50) {
            report.missing(section, name, "no output frame near that moment");
            continue;
        }
        // The linear ideal at the moment that frame left.
        const double steps = std::clamp((nearest->ms - run.startMs) / stepMs, 0.0, 255.0);
        const double ideal = run.from + (run.to > run.from ? steps : -steps);
        report.info(
            section, name, nearest->level, "",
            fmt("linear ideal %.2f at that frame, off by %+.2f levels", ideal, nearest->level - ideal));
    }
}

// Where a moment falls among the fades that ran.
struct FadeSpan {
    int period;
    double startMs, goMs;
};

std::string placeAmongFades(const std::vector<FadeSpan>& spans, double atMs) {
    for (const FadeSpan& f : spans)
        if (atMs >= f.startMs && atMs <= f.startMs + f.goMs)
            return fmt("%.0f ms into the fade at a %.0f ms tick (of %.0f ms)", atMs - f.startMs, f.period,
                       f.goMs);
    return "outside the fades";
}

std::vector<FadeSpan> measureFades(Report& report, ConsoleRig& rig, const ConsoleSections& which) {
    std::vector<FadeSpan> spans;
    struct Plan {
        int period;
        int seconds;
        bool accuracy;
    };
    std::vector<Plan> plans;
    if (which.fade || which.tick) plans.push_back({10, 5, which.fade});
    if (which.tick) {
        plans.push_back({40, 10, false});
        plans.push_back({50, 11, false});
        plans.push_back({60, 13, false});
        plans.push_back({70, 15, false});
    }
    for (const Plan& plan : plans) {
        progress(std::to_string(plan.seconds) + " s A/B fade, output tick at " + std::to_string(plan.period) +
                 " ms");
        std::string note;
        rig.setPeriod(plan.period, note);
        runFor(3.0 * plan.period, {});
        const FadeRun run = runFade(rig, plan.seconds);
        spans.push_back({plan.period, run.startMs, run.goMs});
        const auto frames = rig.recorder().frames();
        if (!run.ran) {
            if (plan.accuracy) report.missing("A/B fade", fmt("%.0f s fade", plan.seconds), run.why);
            if (which.tick) report.missing("output tick", fmt("during a fade %.0f ms", plan.period), run.why);
            continue;
        }
        if (plan.accuracy) reportFadeAccuracy(report, run, frames, plan.seconds);
        if (which.tick) {
            reportTicks(report, "during a fade", plan.period,
                        tickStats(frames, plan.period, run.startMs, run.startMs + run.goMs), note);
        }
    }
    return spans;
}

// ---- CPU --------------------------------------------------------------------------------------

struct CpuGoals {
    std::string where;   // "" offscreen, else how the window is shown
    double idle = NAN;   // % of a core; NaN: shown for information
    double fade = NAN;
};

void reportCpu(Report& report, const std::string& name, double value, double goal, const std::string& note) {
    if (std::isnan(goal))
        report.info("CPU", name, value, "% of a core", note);
    else
        report.goal("CPU", name, value, "% of a core", fmt("< %g %%", goal), value < goal, note);
}

// Reads a process's user plus system CPU time in milliseconds; NaN when it cannot.
double otherProcessCpuMs(long pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return NAN;
    char buf[1024];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Fields after the command name, which is in parentheses and may hold blanks.
    const char* p = std::strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return NAN;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The idle console and a timed A/B fade at the 40 ms tick, with the benchmark's own work out of the way.
void measureCpu(Report& report, ConsoleRig& rig, const CpuGoals& goals, long xServerPid = 0) {
    const std::string where = goals.where.empty() ? "" : ", " + goals.where;
    progress("CPU use idle" + where);
    std::string periodNote;
    rig.setPeriod(40, periodNote);
    runFor(3.0 * 40, {});
    rig.recorder().clear();
    {
        CpuWindow cpu(rig, "idle" + where);
        runFor(kCpuWindowMs);
        cpu.stop();
        const int frames = rig.recorder().frameCount();
        reportCpu(report, "idle, K8062 selected, 40 ms tick" + where, cpu.percent(), goals.idle,
                  cpu.note() + fmt("; %.0f frames sent", frames) + (periodNote.empty() ? "" : "; " + periodNote));
    }
    progress("CPU use during a " + std::to_string(kCpuFadeSeconds) + " s A/B fade" + where);
    const double xStart = xServerPid > 0 ? otherProcessCpuMs(xServerPid) : NAN;
    const FadeRun run = runFade(rig, kCpuFadeSeconds, "fade" + where);
    const double xMs = xServerPid > 0 ? otherProcessCpuMs(xServerPid) - xStart : NAN;
    const std::string name = fmt("during a %.0f s A/B fade, 40 ms tick", kCpuFadeSeconds) + where;
    if (!run.ran) {
        report.missing("CPU", name, run.why);
        return;
    }
    reportCpu(report, name, run.cpuPercent, goals.fade, "Go pressed to the fade's end, " + run.cpuNote);
    if (!std::isnan(xMs))
        report.info("CPU", "  the X server meanwhile", xMs / run.goMs * 100, "% of a core",
                    "Xvfb drawing what the console sent it; not part of the figure above");
}
} // namespace

void measureShownCpu(Report& report) {
    progress("starting the console, shown on the X server");
    ConsoleRig rig;
    std::string why;
    if (!rig.selectOutput(why)) {
        report.missing("CPU", "window shown on Xvfb", why);
        return;
    }
    const long xServer = qEnvironmentVariableIntValue("LUMIVOR_BENCH_XSERVER_PID");
    measureCpu(report, rig, {"window shown on Xvfb", NAN, 2.5}, xServer);
}

void measureConsole(Report& report, const ConsoleSections& which) {
    const double loadBefore = loadAverage();
    if (which.tick) {
        measureBareTimer(report, 10, 300);
        measureBareTimer(report, 40, kMinTicks);
    }
    progress("starting the console");
    ConsoleRig rig;
    std::string why;
    if (!rig.selectOutput(why)) {
        if (which.tick) report.missing("output tick", "all periods", why);
        if (which.fade) report.missing("A/B fade", "5 s fade", why);
        if (which.cpu) report.missing("CPU", "idle and during a fade", why);
        return;
    }
    // First, while nothing of the benchmark's own runs beside the console.
    if (which.cpu) measureCpu(report, rig, {"", 1.0, 1.5});
    WakeProbe& probe = rig.probe();
    if (which.tick) {
        probe.take();
        startDispatchWatch();
        measureIdle(report, rig);
        stopDispatchWatch();
        reportDispatches(report, "idle");
        reportMachineNoise(report, "idle", probe);
    }
    if (which.tick || which.fade) {
        probe.take();
        startDispatchWatch();
        const auto spans = measureFades(report, rig, which);
        stopDispatchWatch();
        reportDispatches(report, "during fades",
                         [&spans](double at) { return placeAmongFades(spans, at); });
        reportMachineNoise(report, "during fades", probe);
    }
    report.info("machine", "load average (1 min) at the start", loadBefore, "",
                fmt("at the end %.2f; %.0f cores; the goals are for an idle machine", loadAverage(),
                    std::thread::hardware_concurrency()));
    const auto boxes = rig.services().messageBoxes().shown().size();
    if (boxes > 0)
        report.info("console", "message boxes shown", static_cast<double>(boxes), "",
                    "answered by their default button; first: " +
                        rig.services().messageBoxes().shown().front().request.text.toStdString());
}

} // namespace bench
