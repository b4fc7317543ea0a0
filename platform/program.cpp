/*
 * Provides the production Program and WorkingDirectory as function-local statics, plus free
 * functions that forward to whichever services are in force. The Qt form marks the end, raises the
 * abort token and asks the application to exit. The simulated form only records requests and
 * raises the token.
 */
#include "platform/program.h"

#include "platform/eventpump.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace platform {

namespace {

class QtProgram final : public Program {
public:
    void endProgram(int exitCode) override {
        // Set before anything else, so endRequested() is already true for any code that runs from
        // the abort or the exit.
        ended_ = true;
        abortToken().raise();
        if (auto* app = QCoreApplication::instance()) {
            // exit() only stops a running loop; the queued call also ends a
            // loop that has not started yet (an end asked for during start-up).
            QCoreApplication::exit(exitCode);
            QMetaObject::invokeMethod(
                app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
        }
    }
    bool endRequested() const override { return ended_; }

private:
    bool ended_ = false;
};

class ProcessDirectory final : public WorkingDirectory {
public:
    QString current() const override { return QDir::currentPath(); }
    bool setCurrent(const QString& path) override { return QDir::setCurrent(path); }
};

} // namespace

Program& productionProgram() {
    static QtProgram program;
    return program;
}

WorkingDirectory& productionWorkingDirectory() {
    static ProcessDirectory directory;
    return directory;
}

void SimulatedProgram::endProgram(int exitCode) {
    ++requests_;
    // Only the first exit code is kept, while every request is counted. For example, endProgram(3)
    // followed by endProgram(0) leaves exitCode() at 3 and requestCount() at 2.
    if (!exitCode_) exitCode_ = exitCode;
    abortToken().raise();
}

void endProgram(int exitCode) {
    services().program().endProgram(exitCode);
}

QString currentDirectory() {
    return services().directory().current();
}

bool setCurrentDirectory(const QString& path) {
    return services().directory().setCurrent(path);
}

} // namespace platform
