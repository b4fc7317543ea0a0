// The output while the window is busy, and the parallel-port frame.
//
// Busy window: the K8062 stand-in selected at its 40 ms period, the analyser
// window open and animating, the DMX monitor running, bank faders moved every
// few milliseconds, and every two seconds one handler that holds the
// user-interface thread for 200 ms. The frames must keep their period
// through all of it.
//
// Parallel port: the 256-channel interface selected on a simulated port whose
// waits are real (timedport.h): how long the user-interface thread is held at
// once, and how close the data-to-strobe and strobe waits come to their counts.

#include "bench/consolerig.h"
#include "bench/sections.h"
#include "bench/timedport.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/audio_sim.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace bench {

namespace {

// With a hold every 2 s starting at 1 s, about five 200 ms holds fit into this 10 s run.
constexpr double kBusyRunMs = 10000;
constexpr double kHoldMs = 200;
constexpr int kHoldEveryMs = 2000;
constexpr int kFaderMoveMs = 5;
constexpr double kLptRunMs = 7000;
// Number of frames in the bare-spin baseline. Each byte waits primo once and secondo twice.
constexpr int kBareSpinFrames = 40;

// Spins on the calling thread, as a long handler would.
void hold(double ms) {
    // Busy-waits on the steady clock instead of sleeping, so the thread stays occupied the whole
    // time, as a handler that computes would.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A hold's start and end, on the nowMs clock that also stamps the recorder's frames.
struct Span {
    double from, to;
};

// The longest gap between two frames that overlaps one of the spans.
double longestGapDuring(const std::vector<FrameRecorder::Frame>& frames, const std::vector<Span>& spans) {
    double longest = 0;
    // A gap counts when it overlaps a span: frame i is at or after the span's start and frame i-1
    // is at or before its end. Frames at 990 and 1030 ms against a hold from 1000 to 1200 count
    // (40 ms); frames at 1210 and 1250 do not. The result stays 0 with fewer than two frames or no
    // spans.
    for (std::size_t i = 1; i < frames.size(); ++i)
        for (const Span& s : spans)
            if (frames[i].ms >= s.from && frames[i - 1].ms <= s.to)
                longest = std::max(longest, frames[i].ms - frames[i - 1].ms);
    return longest;
}

} // namespace

// Selects the output, opens the analyser, then runs faders, spectrum and periodic holds together
// while frames and dispatches are recorded. It reports period spread, the worst gap during a hold,
// lateness and CPU.
void measureBusyWindow(Report& report) {
    const char* section = "busy window";
    progress("busy window: analyser, monitor, faders moving, a 200 ms handler every 2 s");
    platform::audio::ScopedSimulation audio;
    ConsoleRig rig;
    Lumivor& c = rig.console();
    std::string why;
    // Without a selectable output there are no frames to judge, so the section is reported missing
    // and stops.
    if (!rig.selectOutput(why)) {
        report.missing(section, "frames", why);
        return;
    }
    // The output timer's interval is the period that every frame gap is judged against.
    const double period = c.HiResTimer20->interval();
    c.ModoAudio = 1;
    bool analyser = false;
    rig.run("LoadSpectrum", [&] { analyser = c.LoadSpectrum(); });
    // A missing analyser is reported, but the run goes on without it.
    if (!analyser) report.missing(section, "analyser window", "LoadSpectrum did not open it");

    // Faders up and down, one step every few milliseconds, and a spectrum that moves with them.
    int step = 0;
    QTimer faders;
    QObject::connect(&faders, &QTimer::timeout, [&] {
        ++step;
        // index cycles through 2..16 and 1 over the bank faders. value runs a triangle from 255
        // down to 0 and back: step 100 gives |100-255| = 155, and step 300 gives 45.
        const int index = step % 16 + 1;
        const int value = std::abs(step % 510 - 255);
        rig.run("BancoA_Scroll", [&] { c.BancoA[index]->letValue(value); });
        std::array<float, 1024> bins{};
        // Each bin lies in 0..1, on a sine along the bins whose phase shifts by 0.1 per step, so
        // the spectrum changes with every fader move.
        for (std::size_t b = 0; b < bins.size(); ++b)
            bins[b] = float(0.5 + 0.5 * std::sin(double(b) / 40.0 + step / 10.0));
        audio.device().setSpectrum(bins);
    });
    std::vector<Span> holds;
    QTimer holder;
    // The span is timed around rig.run, so it covers everything that call held the thread for, not
    // only the spin.
    const auto holdOnce = [&] {
        const double from = nowMs();
        rig.run("a 200 ms handler", [] { hold(kHoldMs); });
        holds.push_back({from, nowMs()});
    };
    QObject::connect(&holder, &QTimer::timeout, holdOnce);

    // The dispatch watch, the CPU meter and the frame record all begin here, next to start, so
    // setup work such as opening the analyser falls outside the figures.
    rig.probe().take();
    startDispatchWatch();
    CpuMeter cpu = rig.cpuMeter();
    rig.recorder().clear();
    const double start = nowMs();
    faders.start(kFaderMoveMs);
    // The first hold comes 1 s in, and the repeating timer then fires every 2 s after it, so the
    // holds sit inside the run rather than at its edges.
    QTimer::singleShot(kHoldEveryMs / 2, [&] {
        holder.start(kHoldEveryMs);
        holdOnce();
    });
    runFor(kBusyRunMs);
    holder.stop();
    faders.stop();
    const double end = nowMs();
    stopDispatchWatch();
    const double cpuPercent = cpu.percentOfCore();

    const auto frames = rig.recorder().frames();
    const TickStats s = tickStats(frames, period, start, end);
    const std::string at = fmt("K8062 %.0f ms", period);
    // Under half of kMinTicks, or no hold at all, leaves nothing to judge; both counts go into the
    // missing entry.
    if (s.ticks < kMinTicks / 2 || holds.empty()) {
        report.missing(section, at,
                       std::to_string(s.ticks) + " frames, " + std::to_string(holds.size()) +
                           " holds in the run");
    } else {
        report.goal(section, at + ": p99 |period - set|", s.p99Deviation, "ms", "< 1 ms",
                    s.p99Deviation < 1.0,
                    std::to_string(s.ticks) + " periods" +
                        fmt(", mean %.3f ms, longest %.2f ms", s.mean, s.maxPeriod));
        // A hold may stretch a gap to just under period + 1 ms (41 ms at a 40 ms period), so the
        // output must keep its pace while the user-interface thread spins.
        const double gap = longestGapDuring(frames, holds);
        report.goal(section, at + ": longest gap during a 200 ms hold", gap, "ms",
                    fmt("< %.0f ms", period + 1), gap < period + 1, std::to_string(holds.size()) + " holds");
        report.info(section, at + ": p99 lateness", s.lateP99, "ms",
                    fmt("tick after its scheduled moment; median %.2f ms", s.lateMedian));
        report.info(section, "CPU", cpuPercent, "% of a core", fmt("over %.1f s", (end - start) / 1000));
    }
    reportDispatches(report, "busy window");
    reportMachineNoise(report, "busy window", rig.probe());
    // The analyser is closed only after every figure has been read.
    rig.run("UnloadSpectrum", [&] { c.UnloadSpectrum(); });
}

namespace {

// Each wait error is the absolute difference between a measured wait in microseconds and its
// count, with the count read as microseconds.
struct PortFigures {
    std::vector<double> dataWaitErrorUs;   // |data-to-strobe - Primo|
    std::vector<double> strobeWaitErrorUs; // |strobe phase - Secondo|
    std::vector<double> frameMs;           // first to last write of a frame
    std::vector<double> frameStartsMs;
};

// The same waits, frame after frame at the same period, on a thread that does
// nothing else: what the machine itself allows a spinning thread.
PortFigures bareSpin(int bytes, int primo, int secondo, double periodMs) {
    using namespace std::chrono;
    // Sized up front with one data wait and two strobe waits per byte per frame: 257 bytes give
    // 10280 and 20560 entries.
    PortFigures f;
    f.dataWaitErrorUs.resize(std::size_t(kBareSpinFrames * bytes));
    f.strobeWaitErrorUs.resize(std::size_t(2 * kBareSpinFrames * bytes));
    // The waits run on a fresh thread, away from the event loop, and fill the vectors in place
    // through the captured reference. The join comes before the vectors are returned.
    std::thread spinner([&] {
        std::size_t data = 0, strobe = 0;
        // Times spinWait(count) and returns its distance from count microseconds: a 12 us wait for
        // count 10 yields 2.
        const auto timed = [](int count) {
            const auto t0 = steady_clock::now();
            platform::lpt::spinWait(count);
            return std::fabs(duration<double, std::micro>(steady_clock::now() - t0).count() - count);
        };
        auto next = steady_clock::now();
        for (int frame = 0; frame < kBareSpinFrames; ++frame) {
            for (int i = 0; i < bytes; ++i) {
                f.dataWaitErrorUs[data++] = timed(primo);
                f.strobeWaitErrorUs[strobe++] = timed(secondo);
                f.strobeWaitErrorUs[strobe++] = timed(secondo);
            }
            // The deadline advances by the period instead of re-reading the clock, so frame starts
            // stay on one grid even when a frame runs long.
            next += duration_cast<steady_clock::duration>(duration<double, std::milli>(periodMs));
            std::this_thread::sleep_until(next);
        }
    });
    spinner.join();
    return f;
}

// Walks consecutive pairs of port writes and classifies each pair by address and value, with
// control at base + 2. Data followed by control 0 is a data-to-strobe wait. Control 0 followed by
// control 1, and control 1 followed by data, are strobe waits.
PortFigures analysePort(const std::vector<TimedPort::Write>& writes, std::uint16_t base, double primoUs,
                        double secondoUs) {
    PortFigures f;
    const std::uint16_t control = base + 2;
    std::int64_t frameStart = -1;
    for (std::size_t i = 1; i < writes.size(); ++i) {
        const TimedPort::Write& a = writes[i - 1];
        const TimedPort::Write& b = writes[i];
        // Timestamps are in nanoseconds, so writes 15000 ns apart give 15 us.
        const double us = double(b.ns - a.ns) / 1e3;
        // The control-1-to-data case counts only inside a frame. The pause between one frame's end
        // and the next frame's first write is therefore never taken for a strobe wait.
        if (a.address == base && b.address == control && b.value == 0)
            f.dataWaitErrorUs.push_back(std::fabs(us - primoUs));
        else if (a.address == control && a.value == 0 && b.address == control && b.value == 1)
            f.strobeWaitErrorUs.push_back(std::fabs(us - secondoUs));
        else if (a.address == control && a.value == 1 && b.address == base && frameStart >= 0)
            f.strobeWaitErrorUs.push_back(std::fabs(us - secondoUs));
        // The strobe raised twice ends a frame.
        if (a.address == control && a.value == 1 && b.address == control && b.value == 1 && frameStart >= 0) {
            // A frame's length runs from its first data write to this second raise, converted from
            // ns to ms.
            f.frameMs.push_back(double(b.ns - frameStart) / 1e6);
            frameStart = -1;
        }
        // A frame opens at a data write when none is open and the write is either the very first
        // one or follows a control 1 that itself followed a control write. When i is 1 the
        // short-circuit skips writes[i-2].
        if (b.address == base && (frameStart < 0) &&
            (i == 1 || (a.address == control && a.value == 1 && writes[i - 2].address == control))) {
            frameStart = b.ns;
            f.frameStartsMs.push_back(double(b.ns) / 1e6);
        }
    }
    return f;
}

} // namespace

// Selects the 256-channel interface and records port writes for kLptRunMs. It then reports wait
// accuracy, frame length and period spread, and finally the same waits on a bare thread as a
// baseline.
void measureParallelPort(Report& report) {
    const char* section = "parallel port";
    progress("Manolator 256 on a simulated port with real waits");
    TimedPort port;
    ConsoleRig rig;
    Lumivor& c = rig.console();
    rig.run("ManTessik_Click", [&] { c.ManTessik_Click(); });
    const double period = c.HiResTimer20->interval();
    const auto base = static_cast<std::uint16_t>(c.LptBase);
    const double primo = c.Primo, secondo = c.Secondo;
    // Three periods let the first frames go out before the port record is cleared.
    runFor(3 * period);

    rig.probe().take();
    port.clear();
    startDispatchWatch();
    CpuMeter cpu = rig.cpuMeter();
    runFor(kLptRunMs);
    stopDispatchWatch();
    const double cpuPercent = cpu.percentOfCore();
    const PortFigures f = analysePort(port.writes(), base, primo, secondo);

    const std::string at = fmt("Manolator 256, %.0f ms", period);
    // Fewer than 10 complete frames ends the section, with the chosen interface number in the
    // message.
    if (f.frameMs.size() < 10) {
        report.missing(section, at,
                       std::to_string(f.frameMs.size()) + " frames on the port (Scelta " +
                           std::to_string(c.Scelta) + ")");
        return;
    }
    reportDispatches(report, "parallel port", {}, "< 5 ms", 5.0);
    const double dataP99 = percentile(f.dataWaitErrorUs, 99);
    const double strobeP99 = percentile(f.strobeWaitErrorUs, 99);
    report.goal(
        section, at + fmt(": data-to-strobe wait (%.0f counts), p99 |wait - count|", primo), dataP99, "us",
        "<= 10 us", dataP99 <= 10,
        std::to_string(f.dataWaitErrorUs.size()) + " waits" +
            fmt(", worst %.1f us", *std::max_element(f.dataWaitErrorUs.begin(), f.dataWaitErrorUs.end())));
    report.goal(section, at + fmt(": strobe waits (%.0f counts), p99 |wait - count|", secondo), strobeP99,
                "us", "<= 10 us", strobeP99 <= 10,
                std::to_string(f.strobeWaitErrorUs.size()) + " waits" +
                    fmt(", worst %.1f us",
                        *std::max_element(f.strobeWaitErrorUs.begin(), f.strobeWaitErrorUs.end())));
    report.info(section, at + ": frame length", median(f.frameMs), "ms",
                std::to_string(f.frameMs.size()) +
                    fmt(" frames; longest %.2f ms", *std::max_element(f.frameMs.begin(), f.frameMs.end())));
    // Period spread comes from consecutive frame starts: starts 20.3 ms apart under a 20 ms period
    // give 0.3 ms.
    std::vector<double> deviations;
    for (std::size_t i = 1; i < f.frameStartsMs.size(); ++i)
        deviations.push_back(std::fabs(f.frameStartsMs[i] - f.frameStartsMs[i - 1] - period));
    report.info(section, at + ": p99 |period - set|", percentile(deviations, 99), "ms");
    report.info(section, "CPU", cpuPercent, "% of a core", "the waits spin, as on a real port");
    reportMachineNoise(report, "parallel port", rig.probe());

    progress("the same waits on a thread of their own, no console");
    // Uses 257 bytes per frame with the console's own counts and period, so the baseline can be
    // read against the figures above.
    const PortFigures bare = bareSpin(257, int(primo), int(secondo), period);
    report.info("machine", "spinning thread alone: p99 |wait - count|, data / strobe",
                percentile(bare.dataWaitErrorUs, 99), "us",
                fmt("strobe %.1f us; ", percentile(bare.strobeWaitErrorUs, 99)) +
                    std::to_string(kBareSpinFrames) + " frames of the same waits; baseline");
}

} // namespace bench
