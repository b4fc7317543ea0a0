#pragma once

// The one registry of platform services. Production code reaches every
// service through services(); a test installs the simulated forms with
// platform::SimulatedServices (simulatedservices.h) before it builds the
// console, so everything constructed afterwards uses them.

namespace platform {

class Clock;
class EventPump;
class AbortToken;
class MessageBoxes;
class FileDialogs;
class Program;
class WorkingDirectory;

class Services {
public:
    Services(Clock& clock, EventPump& pump, AbortToken& abort, MessageBoxes& messageBoxes,
             FileDialogs& fileDialogs, Program& program, WorkingDirectory& directory)
        : clock_(&clock), pump_(&pump), abort_(&abort), messageBoxes_(&messageBoxes),
          fileDialogs_(&fileDialogs), program_(&program), directory_(&directory) {}

    Clock& clock() const { return *clock_; }
    EventPump& pump() const { return *pump_; }
    AbortToken& abort() const { return *abort_; }
    MessageBoxes& messageBoxes() const { return *messageBoxes_; }
    FileDialogs& fileDialogs() const { return *fileDialogs_; }
    Program& program() const { return *program_; }
    WorkingDirectory& directory() const { return *directory_; }

private:
    Clock* clock_;
    EventPump* pump_;
    AbortToken* abort_;
    MessageBoxes* messageBoxes_;
    FileDialogs* fileDialogs_;
    Program* program_;
    WorkingDirectory* directory_;
};

// The services in force: the installed simulated set, else the production one.
Services& services();

// Installs a set of services until the returned previous set is put back;
// used by SimulatedServices.
Services* installServices(Services* set);

} // namespace platform
