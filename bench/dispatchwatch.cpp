/*
 * Times the user-interface thread's outermost event dispatches through an application notify
 * override, keeping the longest ones, each label's worst, and the total busy time in one static
 * Watch. startDispatchWatch resets and arms it, labelDispatch names the timer whose tick runs
 * inside the current dispatch, and stopDispatchWatch disarms it. The query functions read the
 * results, which stay available after the stop. Paint events are counted whether or not the watch
 * is on.
 */
#include "bench/dispatchwatch.h"

#include "bench/stats.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

namespace bench {

namespace {

// depth counts nested dispatches. longest holds at most kKept entries sorted longest first.
// longestByLabel keeps each label's longest dispatch.
struct Watch {
    bool on = false;
    int depth = 0;
    double startMs = 0;
    double stopMs = 0;
    double busyMs = 0;
    QString label;
    std::vector<Dispatch> longest; // kept short, longest first
    std::map<QString, double> longestByLabel;
};

Watch& watch() {
    static Watch w;
    return w;
}

// Never reset by startDispatchWatch, so callers take the difference of two readings.
long long paints = 0;

constexpr std::size_t kKept = 16;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Built only for the dispatches that make the list; the receiver may be gone by then.
std::string describe(int type, const QMetaObject* receiverClass, const QString& receiverName) {
    // Unknown event types are shown as "event N". The class and name are captured before dispatch
    // because the receiver may be deleted inside it.
    const QMetaEnum types =
        QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"));
    const char* typeName = types.valueToKey(type);
    std::string what = typeName ? typeName : ("event " + std::to_string(type));
    what += " to ";
    what += receiverClass->className();
    if (!receiverName.isEmpty()) what += " " + receiverName.toStdString();
    return what;
}

} // namespace

bool BenchApplication::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::Paint) ++paints;
    Watch& w = watch();
    // Only the outermost dispatch: the events that nest inside it are part of its time.
    if (!w.on || w.depth > 0) return QApplication::notify(receiver, event);
    ++w.depth;
    const int type = event->type();
    const QMetaObject* receiverClass = receiver->metaObject();
    const QString receiverName = receiver->objectName();
    // Cleared so that only a label set during this dispatch is attached to it.
    w.label.clear();
    const double t0 = nowMs();
    const double c0 = threadCpuMs();
    bool result = false;
    try {
        result = QApplication::notify(receiver, event);
    } catch (...) {
        // Restores the depth before rethrowing; otherwise every later dispatch would look nested
        // and go untimed.
        --w.depth;
        throw;
    }
    --w.depth;
    const double ms = nowMs() - t0;
    const double cpuMs = threadCpuMs() - c0;
    // Checked again because the watch may have been stopped inside the handler; such a dispatch is
    // dropped.
    if (w.on) {
        w.busyMs += ms;
        if (!w.label.isEmpty()) {
            double& most = w.longestByLabel[w.label];
            most = std::max(most, ms);
        }
        // A dispatch enters when the list is short or it beats the shortest kept. For example,
        // with 16 kept and the shortest at 3 ms, a 5 ms dispatch is inserted, sorted in, and the 3
        // ms one is dropped.
        if (w.longest.size() < kKept || ms > w.longest.back().ms) {
            std::string what = describe(type, receiverClass, receiverName);
            if (!w.label.isEmpty()) what += " (" + w.label.toStdString() + ")";
            w.longest.push_back({t0, ms, cpuMs, what});
            std::sort(w.longest.begin(), w.longest.end(), [](auto& a, auto& b) { return a.ms > b.ms; });
            if (w.longest.size() > kKept) w.longest.pop_back();
        }
    }
    return result;
}

void startDispatchWatch() {
    Watch& w = watch();
    w = Watch{};
    w.on = true;
    w.startMs = nowMs();
}

void labelDispatch(const QString& label) {
    if (watch().on) watch().label = label;
}

void stopDispatchWatch() {
    watch().on = false;
    watch().stopMs = nowMs();
}

std::vector<Dispatch> longestDispatches(std::size_t count) {
    const auto& l = watch().longest;
    return {l.begin(), l.begin() + static_cast<std::ptrdiff_t>(std::min(count, l.size()))};
}

double longestDispatchLabelled(const QString& label) {
    const auto& m = watch().longestByLabel;
    const auto it = m.find(label);
    return it == m.end() ? std::nan("") : it->second;
}

long long paintsDispatched() {
    return paints;
}

// While running, the span ends now; after the stop, it ends at the stop time. A zero span gives 0.
double dispatchBusyFraction() {
    const Watch& w = watch();
    const double span = (w.on ? nowMs() : w.stopMs) - w.startMs;
    return span > 0 ? w.busyMs / span : 0.0;
}

} // namespace bench
