#pragma once

// The running console on real timers, as the benchmark sections share it: the
// real window (offscreen, shown) on the production clock and event pump, its
// output going to a K8062 stand-in that timestamps each frame, a thread that
// only sleeps beside it to measure the machine's own noise, and the helpers
// that report what the user-interface thread and the machine did meanwhile.

#include "bench/benchservices.h"
#include "bench/dispatchwatch.h"
#include "bench/framerecorder.h"
#include "bench/report.h"
#include "bench/stats.h"
#include "bench/wakeprobe.h"

#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Lumivor;

namespace bench {

inline constexpr int kMinTicks = 200;

std::string fmt(const char* format, double a, double b = 0, double c = 0);
void progress(const std::string& what);

// Lets events run for limitMs, or until done() holds (looked at every few milliseconds).
void runFor(double limitMs, const std::function<bool()>& done = {});

struct TickStats {
    int ticks = 0;
    double median = NAN, mean = NAN, p99Deviation = NAN, maxPeriod = NAN;
    double lateMedian = NAN, lateP99 = NAN; // tick against its own schedule
};

// Periods between frames sent in [from, to].
TickStats tickStats(const std::vector<FrameRecorder::Frame>& frames, double period, double from = -INFINITY,
                    double to = INFINITY);

class ConsoleRig {
public:
    ConsoleRig();
    ~ConsoleRig();
    ConsoleRig(const ConsoleRig&) = delete;
    ConsoleRig& operator=(const ConsoleRig&) = delete;

    Lumivor& console() { return *console_; }
    FrameRecorder& recorder() { return recorder_; }
    BenchServices& services() { return services_; }
    WakeProbe& probe() { return probe_; }
    // Process CPU time without the probe's.
    CpuMeter cpuMeter() {
        return CpuMeter([this] { return probe_.cpuMs(); });
    }
    // Runs a handler of the console the way its control does.
    void run(const char* name, const std::function<void()>& handler);

    // Chooses the K8062 from its menu item; false (with the reason) when no tick arrives.
    bool selectOutput(std::string& why);
    // Sets the refresh period with the refresh fader; notes a fallback when the fader has no effect.
    void setPeriod(int ms, std::string& note);

private:
    BenchServices services_;
    WakeProbe probe_;
    QTemporaryDir workDir_;
    QString previousDir_;
    FrameRecorder recorder_;
    std::unique_ptr<Lumivor> console_;
};

// One-minute load average of the machine; the goals hold for an idle machine.
double loadAverage();

// How late a thread that only sleeps woke up over the same stretch: what the
// machine alone costs every timer, the console's tick included.
void reportMachineNoise(Report& report, const std::string& phase, WakeProbe& probe);

// Names the moment of a long event for the report ("+12 ms into the 40 ms fade").
using Placement = std::function<std::string(double atMs)>;

// What held the user-interface thread longest while the watch ran; returns the longest.
double reportDispatches(Report& report, const std::string& phase, const Placement& place = {},
                        const std::string& goal = {}, double goalMs = NAN);

} // namespace bench
