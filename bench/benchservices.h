#pragma once

// The services the benchmark runs the console on: the production clock and
// event pump (real timers, real waiting), and scripted message boxes and file
// dialogs, so that no modal window can stop an unattended run. Every box the
// console shows is answered with its default button and counted.

#include "platform/eventpump.h"
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "platform/services.h"

namespace bench {

class BenchServices {
public:
    BenchServices()
        : set_(platform::productionClock(), platform::productionEventPump(), abort_, boxes_, dialogs_,
               program_, platform::productionWorkingDirectory()) {
        previous_ = platform::installServices(&set_);
    }
    ~BenchServices() { platform::installServices(previous_); }
    BenchServices(const BenchServices&) = delete;
    BenchServices& operator=(const BenchServices&) = delete;

    platform::AbortToken& abort() { return abort_; }
    platform::SimulatedMessageBoxes& messageBoxes() { return boxes_; }

private:
    platform::AbortToken abort_;
    platform::SimulatedMessageBoxes boxes_;
    platform::SimulatedFileDialogs dialogs_;
    platform::SimulatedProgram program_;
    platform::Services set_;
    platform::Services* previous_ = nullptr;
};

} // namespace bench
