// lumivor_bench: what a lighting operator feels, measured on this machine.
//
//   lumivor_bench                  every section, then the table and JSON lines
//   lumivor_bench --only=tick,fade sections by name (level, quorvex, startup, tick, fade, cpu, serial,
//                                  busy, lpt, lock; cpu includes the window shown on a virtual X
//                                  server)
//   lumivor_bench --json=FILE      also writes the JSON lines to FILE
//
// Runs offscreen; the whole run takes about three minutes.

#include "bench/dispatchwatch.h"
#include "bench/sections.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr int kSectionChildTimeoutMs = 60000;
constexpr int kXServerStartMs = 10000;

std::set<std::string> splitNames(const std::string& list) {
    std::set<std::string> names;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) names.insert(name);
    return names;
}

// Runs a section in a process of its own and takes over its figures.
void runSectionInChild(bench::Report& report, const char* program, const char* section,
                       const char* sectionTitle,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(env);
    child.start(QString::fromLocal8Bit(program), {QStringLiteral("--section-child=%1").arg(section)});
    if (!child.waitForFinished(kSectionChildTimeoutMs)) {
        child.kill();
        child.waitForFinished(2000);
        report.missing(sectionTitle, "(section)", "did not finish within 60 s");
        return;
    }
    int figures = 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty()) continue;
        bench::Figure f;
        f.section = o["section"].toString().toStdString();
        f.name = o["name"].toString().toStdString();
        if (o["value"].isDouble()) f.value = o["value"].toDouble();
        f.unit = o["unit"].toString().toStdString();
        f.goal = o["goal"].toString().toStdString();
        if (o["met"].isBool()) f.met = o["met"].toBool();
        f.note = o["note"].toString().toStdString();
        report.add(f);
        ++figures;
    }
    if (figures == 0)
        report.missing(sectionTitle, "(section)",
                       "the section's process gave no figures (exit code " +
                           std::to_string(child.exitCode()) + ")");
}

// The console's window shown on a virtual X server of its own (Xvfb), in a
// child process on the xcb platform: what drawing to a real display costs.
void measureShownWindow(bench::Report& report, const char* program) {
    const char* title = "CPU";
    const char* name = "window shown on Xvfb";
    QProcess server;
    // The server picks a free display and writes its number once it accepts connections.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1400x900x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted(kXServerStartMs)) {
        report.missing(title, name, "Xvfb did not start (scripts/install-deps installs it)");
        return;
    }
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(kXServerStartMs))
        display += server.readAllStandardOutput();
    display = display.trimmed();
    if (display.isEmpty()) {
        report.missing(title, name, "Xvfb gave no display number");
    } else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        env.insert(QStringLiteral("LUMIVOR_BENCH_XSERVER_PID"), QString::number(server.processId()));
        runSectionInChild(report, program, "shown", title, env);
    }
    server.terminate();
    if (!server.waitForFinished(3000)) {
        server.kill();
        server.waitForFinished(1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime directory; without one it warns on every start.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());

    std::set<std::string> only;
    std::string jsonPath;
    std::string sectionChild;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--startup-child") return bench::startupChild(argc, argv);
        if (arg.rfind("--section-child=", 0) == 0)
            sectionChild = arg.substr(std::strlen("--section-child="));
        else if (arg.rfind("--only=", 0) == 0)
            only = splitNames(arg.substr(std::strlen("--only=")));
        else if (arg.rfind("--json=", 0) == 0)
            jsonPath = arg.substr(std::strlen("--json="));
        else {
            std::cerr << "usage: lumivor_bench [--only=level,quorvex,startup,tick,fade,cpu,serial,busy,lpt,lock] "
                         "[--json=FILE]\n";
            return 2;
        }
    }

    if (sectionChild == "quorvex") {
        bench::Report report;
        bench::measureQuorvex(report);
        report.printJson(std::cout);
        return 0;
    }

    bench::BenchApplication app(argc, argv);
    if (sectionChild == "shown") {
        bench::Report report;
        bench::measureShownCpu(report);
        report.printJson(std::cout);
        return 0;
    }
    // Children run in other working directories: the program by its full path.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    auto wanted = [&](const char* name) { return only.empty() || only.count(name) > 0; };
    auto progress = [](const char* what) { std::cerr << "lumivor_bench: " << what << "..." << std::endl; };

    bench::Report report;
    if (wanted("level")) {
        progress("level engine");
        bench::measureLevelEngine(report);
    }
    if (wanted("quorvex")) {
        progress("USB-DMX library");
        runSectionInChild(report, self.c_str(), "quorvex", "USB-DMX library");
    }
    if (wanted("startup")) {
        progress("start-up");
        bench::measureStartup(report, self.c_str());
    }
    bench::ConsoleSections console;
    console.tick = wanted("tick");
    console.fade = wanted("fade");
    console.cpu = wanted("cpu");
    if (console.tick || console.fade || console.cpu) bench::measureConsole(report, console);
    if (console.cpu) {
        progress("CPU with the window shown on a virtual X server");
        measureShownWindow(report, self.c_str());
    }
    if (wanted("serial")) bench::measureSerialStall(report);
    if (wanted("busy")) bench::measureBusyWindow(report);
    if (wanted("lpt")) bench::measureParallelPort(report);
    if (wanted("lock")) bench::measureLockWaits(report);

    std::cout << "\n";
    report.printTable(std::cout);
    std::cout << "\n";
    report.printJson(std::cout);
    if (!jsonPath.empty()) {
        std::ofstream out(jsonPath);
        report.printJson(out);
    }
    return 0;
}
