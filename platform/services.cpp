/*
 * Holds the installed services pointer and a production set built on first use. services() returns
 * the installed set, otherwise the production set. SimulatedServices moves the process into a
 * temporary directory, installs its own set, and restores both the previous set and the previous
 * directory when destroyed, so instances can nest.
 */
#include "platform/services.h"

#include "platform/simulatedservices.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace platform {

namespace {

Services* installed = nullptr;

Services& productionServices() {
    static AbortToken abort;
    static Services set(productionClock(), productionEventPump(), abort, productionMessageBoxes(),
                        productionFileDialogs(), productionProgram(), productionWorkingDirectory());
    return set;
}

} // namespace

Services& services() {
    return installed ? *installed : productionServices();
}

Services* installServices(Services* set) {
    Services* previous = installed;
    installed = set;
    return previous;
}

SimulatedServices::SimulatedServices()
    : tempDir_(std::make_unique<QTemporaryDir>()), previousDir_(QDir::currentPath()),
      set_(clock_, pump_, abort_, messageBoxes_, fileDialogs_, program_, productionWorkingDirectory()) {
    if (!tempDir_->isValid() || !QDir::setCurrent(tempDir_->path()))
        throw std::runtime_error("cannot create the temporary working directory");
    // Installed only after the directory change succeeds, so a constructor that throws leaves the
    // previous set in force.
    previous_ = installServices(&set_);
}

SimulatedServices::~SimulatedServices() {
    installServices(previous_);
    QDir::setCurrent(previousDir_);
}

QString SimulatedServices::workDir() const {
    return tempDir_->path();
}

} // namespace platform
