// Random operator sessions against the desk's invariants. Each seed is one
// session; a failing seed is printed with the actions that led to it and
// replays alone with LUMIVOR_STRESS_SEED. CI plays the default count; `make
// stress` plays many more (LUMIVOR_STRESS_SEEDS, LUMIVOR_STRESS_FIRST,
// LUMIVOR_STRESS_ACTIONS; LUMIVOR_STRESS_TRACE=1 prints every action,
// LUMIVOR_STRESS_WATCH=c with it the levels of channel c between actions,
// LUMIVOR_STRESS_KEEP_GOING=1 plays on after a failure to find every kind).

#include "session.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

long setting(const char* name, long fallback) {
    bool ok = false;
    const long v = qEnvironmentVariable(name).toLong(&ok);
    return ok ? v : fallback;
}

TEST(Stress, RandomSessionsKeepTheDeskWhole) {
    const long single = setting("LUMIVOR_STRESS_SEED", 0);
    const long first = single > 0 ? single : setting("LUMIVOR_STRESS_FIRST", 1);
    const long count = single > 0 ? 1 : setting("LUMIVOR_STRESS_SEEDS", 40);
    stress::Options options;
    options.actions = static_cast<int>(setting("LUMIVOR_STRESS_ACTIONS", 300));
    options.trace = setting("LUMIVOR_STRESS_TRACE", 0) != 0;
    options.watch = static_cast<int>(setting("LUMIVOR_STRESS_WATCH", 0));
    options.keepGoing = setting("LUMIVOR_STRESS_KEEP_GOING", 0) != 0;

    struct Found {
        long seed;
        int step;
        int seeds = 0;    // sessions where it broke first
        int anywhere = 0; // sessions where it broke at all
    };
    std::map<std::string, Found> found;
    const auto started = std::chrono::steady_clock::now();
    for (long seed = first; seed < first + count; ++seed) {
        std::fprintf(stderr, "stress: seed %ld\n", seed);
        options.seed = static_cast<std::uint32_t>(seed);
        const auto failures = stress::playSession(options);
        for (std::size_t n = 0; n < failures.size(); ++n) {
            const stress::Failure& failure = failures[n];
            std::fprintf(stderr, "stress: seed %ld failed at step %d: %s: %s\n", seed, failure.step,
                         failure.kind.c_str(), failure.detail.c_str());
            auto [it, isNew] = found.try_emplace(failure.kind, Found{seed, failure.step});
            ++it->second.anywhere;
            if (n == 0) ++it->second.seeds;
            if (!isNew) continue;
            std::string trace;
            for (const std::string& line : failure.trace)
                trace += "    " + line + "\n";
            ADD_FAILURE() << "seed " << seed << ", step " << failure.step << ": " << failure.kind << ": "
                          << failure.detail << "\n  replay: LUMIVOR_STRESS_SEED=" << seed
                          << " LUMIVOR_STRESS_TRACE=1 build/bin/test_stress\n  last actions:\n"
                          << trace;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "stress: %ld seeds of %d actions in %.1f s\n", count, options.actions, seconds);
    for (const auto& [kind, f] : found)
        std::fprintf(stderr, "stress: %s: first in %d seeds, in %d in all; first seed %ld (step %d)\n",
                     kind.c_str(), f.seeds, f.anywhere, f.seed, f.step);
}

} // namespace
