#pragma once

// The measurements of the benchmark program, one function per section; each
// adds its figures to the report and is bounded in time.

#include "bench/report.h"

namespace bench {

void measureLevelEngine(Report& report);
void measureQuorvex(Report& report);
void measureStartup(Report& report, const char* program);
// Output tick, fade accuracy and CPU use of the running console.
struct ConsoleSections {
    bool tick = true;
    bool fade = true;
    bool cpu = true;
};
void measureConsole(Report& report, const ConsoleSections& which);
// CPU use idle and during a fade with the window shown on the X server the
// program runs on (the child side of the shown section; the X server's pid,
// when given in LUMIVOR_BENCH_XSERVER_PID, adds its CPU use beside).
void measureShownCpu(Report& report);
// The serial DMX USB Pro while its widget stops reading and reads again.
void measureSerialStall(Report& report);
// The output tick while the window is held busy.
void measureBusyWindow(Report& report);
// The 256-channel parallel-port interface on a port with real waits.
void measureParallelPort(Report& report);
// How long a stalled FTDI chip or a port search holds up the other side of the device lock.
void measureLockWaits(Report& report);

// The child side of the start-up measurement (the program run with --startup-child).
int startupChild(int argc, char** argv);

} // namespace bench
