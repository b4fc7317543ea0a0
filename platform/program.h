#pragma once

// Ending the program and the process's current directory.

#include <QString>

#include <optional>

namespace platform {

class Program {
public:
    virtual ~Program() = default;
    // Ends the program at once: raises the abort token so waiting loops leave,
    // and leaves the main event loop without closing windows through their
    // close handlers. Returns to the caller, which must return at once too.
    virtual void endProgram(int exitCode) = 0;
    virtual bool endRequested() const = 0;
};

Program& productionProgram();

// Test form: records the request and raises the abort token; nothing quits.
class SimulatedProgram final : public Program {
public:
    void endProgram(int exitCode) override;
    bool endRequested() const override { return exitCode_.has_value(); }
    std::optional<int> exitCode() const { return exitCode_; }
    int requestCount() const { return requests_; }

private:
    std::optional<int> exitCode_;
    int requests_ = 0;
};

// The current directory, where the console's files are opened by bare name.
// Both forms act on the real process directory (QDir::currentPath and
// QDir::setCurrent); the simulated services first move it into a fresh
// temporary directory and move it back when they end.
class WorkingDirectory {
public:
    virtual ~WorkingDirectory() = default;
    virtual QString current() const = 0;
    // False when the directory cannot be entered; the current one then stays.
    virtual bool setCurrent(const QString& path) = 0;
};

WorkingDirectory& productionWorkingDirectory();

// Through the current services.
void endProgram(int exitCode = 0);
QString currentDirectory();
bool setCurrentDirectory(const QString& path);

} // namespace platform
