#pragma once

// Times every event the application dispatches from its event loop, so the
// benchmark can say how long the user-interface thread was held at once and
// by what: a tick can only be as punctual as the longest event before it.

#include <QApplication>

#include <string>
#include <vector>

namespace bench {

class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

struct Dispatch {
    double atMs; // when it started (nowMs)
    double ms;
    double cpuMs;     // the thread's own CPU time in it: far below ms means the thread was waiting its turn
    std::string what; // event type and receiver
};

// Starts a fresh record (only events dispatched from then on count).
void startDispatchWatch();
void stopDispatchWatch();
// The longest dispatches since the start, longest first.
std::vector<Dispatch> longestDispatches(std::size_t count);
// Names what the current dispatch ran (a timer's name), for the list.
void labelDispatch(const QString& label);
// The longest dispatch given this label since the start; NaN when none was.
double longestDispatchLabelled(const QString& label);
// Share of the watched time that the thread spent inside dispatches.
double dispatchBusyFraction();
// Paint events dispatched since the program started, watched or not: one per
// widget repainted.
long long paintsDispatched();

} // namespace bench
