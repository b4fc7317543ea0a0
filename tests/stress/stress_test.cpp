// Random operator sessions against the desk's invariants. Each seed is one
// session; a failing seed is printed with the actions that led to it and
// replays alone with LUMIVOR_STRESS_SEED. CI plays the default count; `make
// stress` plays many more (LUMIVOR_STRESS_SEEDS, LUMIVOR_STRESS_FIRST,
// LUMIVOR_STRESS_ACTIONS; LUMIVOR_STRESS_TRACE=1 prints every action,
// LUMIVOR_STRESS_WATCH=c with it the levels of channel c between actions).
//
// The sessions run in a child process of this program, so that a crash is a
// finding like any other: the child that dies names the seed it was playing,
// and a new child goes on with the next seed.

#include "session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr long DefaultSeeds = 500;
constexpr int DefaultActions = 300;

long setting(const char* name, long fallback) {
    bool ok = false;
    const long v = qEnvironmentVariable(name).toLong(&ok);
    return ok ? v : fallback;
}

// The child's report, one line each on its standard output.
const QString SeedLine = QStringLiteral("seed ");       // seed
const QString FailureLine = QStringLiteral("failure "); // seed step kind \t detail
const QString TraceLine = QStringLiteral("trace ");     // one action before the failure
const QString DoneLine = QStringLiteral("done");

stress::Options sessionOptions(long seed) {
    stress::Options options;
    options.seed = static_cast<std::uint32_t>(seed);
    options.actions = static_cast<int>(setting("LUMIVOR_STRESS_ACTIONS", DefaultActions));
    options.trace = setting("LUMIVOR_STRESS_TRACE", 0) != 0;
    options.watch = static_cast<int>(setting("LUMIVOR_STRESS_WATCH", 0));
    return options;
}

// The child: plays seeds [first, first + count) and reports them.
void playSeeds(long first, long count) {
    for (long seed = first; seed < first + count; ++seed) {
        std::printf("%s%ld\n", qPrintable(SeedLine), seed);
        std::fflush(stdout);
        for (const stress::Failure& f : stress::playSession(sessionOptions(seed))) {
            std::printf("%s%ld %d %s\t%s\n", qPrintable(FailureLine), seed, f.step, f.kind.c_str(),
                        f.detail.c_str());
            for (const std::string& line : f.trace)
                std::printf("%s%s\n", qPrintable(TraceLine), line.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%s\n", qPrintable(DoneLine));
}

struct Finding {
    long seed;
    int step;
    QString detail;
    QStringList trace;
    int seeds = 0;
};

// Runs children until every seed has been played; returns the findings by kind.
std::map<QString, Finding> playInChildren(long first, long count) {
    std::map<QString, Finding> found;
    const auto record = [&found](const QString& kind, Finding finding) {
        auto [it, isNew] = found.try_emplace(kind, std::move(finding));
        ++it->second.seeds;
    };
    long next = first;
    while (next < first + count) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIVOR_STRESS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("LUMIVOR_STRESS_FIRST"), QString::number(next));
        env.insert(QStringLiteral("LUMIVOR_STRESS_SEEDS"), QString::number(first + count - next));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=Stress.RandomSessionsKeepTheDeskWhole")});
        child.waitForFinished(-1);

        long playing = -1;
        bool done = false;
        Finding* last = nullptr;
        std::vector<std::pair<QString, Finding>> ofThisChild;
        for (const QByteArray& raw : child.readAllStandardOutput().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(SeedLine)) {
                playing = line.mid(SeedLine.size()).toLong();
                std::fprintf(stderr, "stress: seed %ld\n", playing);
            } else if (line.startsWith(FailureLine)) {
                const QString rest = line.mid(FailureLine.size());
                const QStringList head = rest.section(QLatin1Char('\t'), 0, 0).split(QLatin1Char(' '));
                const QString kind = head.mid(2).join(QLatin1Char(' '));
                const QString detail = rest.section(QLatin1Char('\t'), 1);
                std::fprintf(stderr, "stress: seed %ld failed at step %s: %s: %s\n", playing,
                             qPrintable(head.value(1)), qPrintable(kind), qPrintable(detail));
                ofThisChild.emplace_back(kind, Finding{playing, head.value(1).toInt(), detail, {}});
                last = &ofThisChild.back().second;
            } else if (line.startsWith(TraceLine) && last) {
                last->trace << line.mid(TraceLine.size());
            } else if (line == DoneLine) {
                done = true;
            }
        }
        for (auto& [kind, finding] : ofThisChild)
            record(kind, finding);
        if (done) break;
        // The child died while playing a seed: a crash of that session.
        std::fprintf(stderr, "stress: seed %ld failed: the program crashed\n", playing);
        record(QStringLiteral("the program crashed"),
               Finding{playing, 0, QStringLiteral("exit status %1").arg(child.exitCode()), {}});
        next = playing + 1;
        if (playing < 0) break; // it died before any seed: nothing to go on with
    }
    return found;
}

TEST(Stress, RandomSessionsKeepTheDeskWhole) {
    const long single = setting("LUMIVOR_STRESS_SEED", 0);
    const long first = single > 0 ? single : setting("LUMIVOR_STRESS_FIRST", 1);
    const long count = single > 0 ? 1 : setting("LUMIVOR_STRESS_SEEDS", DefaultSeeds);
    if (setting("LUMIVOR_STRESS_CHILD", 0) != 0) return playSeeds(first, count);
    if (single > 0) {
        // A replayed seed plays here, under a debugger if need be.
        for (const stress::Failure& f : stress::playSession(sessionOptions(single)))
            ADD_FAILURE() << "seed " << single << ", step " << f.step << ": " << f.kind << ": " << f.detail;
        return;
    }

    const auto started = std::chrono::steady_clock::now();
    const std::map<QString, Finding> found = playInChildren(first, count);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "stress: %ld seeds of %ld actions in %.1f s\n", count,
                 setting("LUMIVOR_STRESS_ACTIONS", DefaultActions), seconds);
    for (const auto& [kind, f] : found) {
        std::fprintf(stderr, "stress: %s: %d seeds, first seed %ld (step %d)\n", qPrintable(kind), f.seeds,
                     f.seed, f.step);
        ADD_FAILURE() << "seed " << f.seed << ", step " << f.step << ": " << kind.toStdString() << ": "
                      << f.detail.toStdString() << "\n  replay: LUMIVOR_STRESS_SEED=" << f.seed
                      << " LUMIVOR_STRESS_TRACE=1 build/bin/test_stress\n  last actions:\n    "
                      << f.trace.join(QStringLiteral("\n    ")).toStdString();
    }
}

} // namespace
