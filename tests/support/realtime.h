#pragma once

// The production clock and event pump, so timers (and the output thread) run on
// the machine's time; boxes answered by the test's own, dialogs and program end
// scripted; a fresh working directory for the console's files. The boxes must
// outlive it.

#include "platform/eventpump.h"
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "platform/services.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class RealTimeServices {
public:
    explicit RealTimeServices(platform::MessageBoxes& boxes)
        : previousDir_(QDir::currentPath()),
          set_(platform::productionClock(), platform::productionEventPump(), abort_, boxes, dialogs_,
               program_, platform::productionWorkingDirectory()) {
        QDir::setCurrent(dir_.path());
        previous_ = platform::installServices(&set_);
    }
    ~RealTimeServices() {
        platform::installServices(previous_);
        QDir::setCurrent(previousDir_);
    }
    RealTimeServices(const RealTimeServices&) = delete;
    RealTimeServices& operator=(const RealTimeServices&) = delete;

private:
    QTemporaryDir dir_;
    QString previousDir_;
    platform::AbortToken abort_;
    platform::SimulatedFileDialogs dialogs_;
    platform::SimulatedProgram program_;
    platform::Services set_;
    platform::Services* previous_ = nullptr;
};
