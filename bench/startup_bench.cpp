// Start-up: from process start to the main window on screen.
//
// The parent starts this program again with --startup-child in an empty
// working directory; the child builds the console as the program's main()
// does (construction, Form_Load, show) and prints a line once the window has
// painted. The parent's clock runs from just before the process is started
// to that line, so loading, linking and Qt's start are included.

#include "bench/benchservices.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "console/lumivor.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

// Number of child processes; each reported time is the median over these runs.
constexpr int kRuns = 5;
// Bounds each wait on the child (start, the "shown" line, exit) and the child's own wait for its
// first paint.
constexpr int kChildTimeoutMs = 15000;

// Quits its loop at the window's first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
    bool painted = false;

protected:
    // Only the first paint quits the loop; later paints pass through, and the base result is
    // returned, so the event is never consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            loop_.quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& loop_;
};

// toShownMs is measured by the parent; the other fields are parsed from the child's "shown" line.
struct ChildRun {
    double toShownMs = 0;   // parent clock: start of the process to the line
    double constructMs = 0; // child clock, from main()
    double formLoadMs = 0;
    double showMs = 0;
    int boxes = 0;
};

// Runs the program with --startup-child in a fresh empty directory on the offscreen platform,
// times until "shown" appears on its output, then parses the four numbers from that line. On any
// failure it sets error and returns false, and a child that does not show in time is killed.
bool runChild(const QString& program, ChildRun& run, QString& error) {
    QTemporaryDir empty;
    if (!empty.isValid()) {
        error = "cannot create an empty working directory";
        return false;
    }
    QProcess child;
    child.setWorkingDirectory(empty.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // Taken before start() so that process creation, loading, linking and Qt's start all count.
    const double t0 = nowMs();
    child.start(program, {"--startup-child"});
    if (!child.waitForStarted(kChildTimeoutMs)) {
        error = "the program did not start";
        return false;
    }
    QByteArray out;
    bool shown = false;
    // Output can arrive in pieces, so it is accumulated. Each wait gets only what is left of the
    // 15 s budget: after 4 s of waiting, the next wait gets 11000 ms.
    while (!shown && nowMs() - t0 < kChildTimeoutMs) {
        if (!child.waitForReadyRead(static_cast<int>(kChildTimeoutMs - (nowMs() - t0)))) break;
        out += child.readAllStandardOutput();
        if (out.contains("shown")) {
            run.toShownMs = nowMs() - t0;
            shown = true;
        }
    }
    if (!shown) {
        child.kill();
        child.waitForFinished(2000);
        error = "the window was not shown within 15 s";
        return false;
    }
    // Waiting for exit lets the rest of the line be read. A child that hangs after printing is
    // killed, but its line still counts.
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished(2000);
    }
    out += child.readAllStandardOutput();
    // Starts at the first "shown" and stops at the end of that line, skipping anything the child
    // printed before it.
    const QByteArray line = out.mid(out.indexOf("shown")).split('\n').value(0);
    if (std::sscanf(line.constData(), "shown %lf %lf %lf %d", &run.constructMs, &run.formLoadMs, &run.showMs,
                    &run.boxes) != 4) {
        error = "unreadable answer from the child: " + QString::fromUtf8(line);
        return false;
    }
    return true;
}

} // namespace

int startupChild(int argc, char** argv) {
    // Taken before QApplication is built, so constructMs includes Qt's start.
    const double t0 = nowMs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivor"));
    BenchServices services;

    Lumivor console;
    const double tConstructed = nowMs();
    console.runHandler("Form_Load", [&] { console.Form_Load(); });
    const double tLoaded = nowMs();

    QEventLoop loop;
    FirstPaint firstPaint(loop);
    console.installEventFilter(&firstPaint);
    // Ends the wait after the timeout if no paint comes.
    QTimer::singleShot(kChildTimeoutMs, &loop, &QEventLoop::quit);
    console.show();
    // The paint can already have happened inside show(), in which case the loop is not entered.
    if (!firstPaint.painted) loop.exec();
    const double tShown = nowMs();
    // Exits with 2 and prints no line, so the parent times out waiting for "shown".
    if (!firstPaint.painted) return 2;
    // This format must match the sscanf in runChild.
    std::printf("shown %.3f %.3f %.3f %d\n", tConstructed - t0, tLoaded - tConstructed, tShown - tLoaded,
                static_cast<int>(services.messageBoxes().shown().size()));
    std::fflush(stdout);
    return 0;
}

void measureStartup(Report& report, const char* program) {
    const char* section = "start-up";
    std::vector<double> total, construct, formLoad, show;
    int boxes = 0;
    // Any failed run ends the section with a single missing figure and no medians.
    for (int i = 0; i < kRuns; ++i) {
        ChildRun run;
        QString error;
        if (!runChild(QString::fromLocal8Bit(program), run, error)) {
            report.missing(section, "process start to window shown", error.toStdString());
            return;
        }
        total.push_back(run.toShownMs);
        construct.push_back(run.constructMs);
        formLoad.push_back(run.formLoadMs);
        show.push_back(run.showMs);
        // The largest count seen in any run is kept, not a median.
        boxes = std::max(boxes, run.boxes);
    }
    const std::string runs = "median of " + std::to_string(kRuns) + " child processes";
    report.info(section, "process start to window shown", median(total), "ms",
                runs + ", empty working directory, offscreen");
    report.info(section, "  main() to window constructed", median(construct), "ms",
                "QApplication + Lumivor()");
    report.info(section, "  Form_Load", median(formLoad), "ms");
    report.info(section, "  show() to first paint", median(show), "ms");
    if (boxes > 0)
        report.info(section, "  message boxes at start-up", boxes, "", "answered by their default button");
}

} // namespace bench
