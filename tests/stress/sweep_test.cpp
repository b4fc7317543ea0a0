// Input at every yield of every handler, one start state per test (see
// sweep.h). The test run delivers each action at the first two and the last
// two yields of every place a handler yields from; LUMIVOR_SWEEP=every (make
// stress) at every yield. LUMIVOR_SWEEP_HANDLER, LUMIVOR_SWEEP_ACTION and
// LUMIVOR_SWEEP_YIELD narrow it down to one run; LUMIVOR_SWEEP_SHARE=n sweeps
// every n-th handler-action pair only (the checked build, whose runs are slower);
// LUMIVOR_SWEEP_VERBOSE=1 prints each handler's yields and, with one yield, the
// desk as the input arrives.

#include "sweep.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

sweep::Options options() {
    sweep::Options o;
    if (qEnvironmentVariable("LUMIVOR_SWEEP") == QLatin1String("every"))
        o.yields = sweep::Options::Yields::Every;
    o.handler = qEnvironmentVariable("LUMIVOR_SWEEP_HANDLER").toStdString();
    o.action = qEnvironmentVariable("LUMIVOR_SWEEP_ACTION").toStdString();
    o.yield = qEnvironmentVariable("LUMIVOR_SWEEP_YIELD").toInt();
    o.share = std::max(1, qEnvironmentVariable("LUMIVOR_SWEEP_SHARE").toInt());
    o.verbose = qEnvironmentVariableIntValue("LUMIVOR_SWEEP_VERBOSE") != 0;
    return o;
}

class Sweep : public ::testing::TestWithParam<std::string> {};

TEST_P(Sweep, InputAtEveryYieldEndsAsBeforeOrAfterTheHandler) {
    const auto started = std::chrono::steady_clock::now();
    const sweep::Result r = sweep::sweepStartState(GetParam(), options());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr,
                 "sweep: %s: %d handlers, %d yield (%ld yields, %ld swept), %ld handler-action pairs, "
                 "%ld runs in %.1f s\n",
                 GetParam().c_str(), r.handlers, r.yieldingHandlers, r.yields, r.sweptYields, r.actions,
                 r.runs, seconds);
    for (const sweep::Finding& f : r.findings) {
        ADD_FAILURE() << f.handler << (f.action.empty() ? "" : ", " + f.action)
                      << (f.yield > 0                         ? " at yield " + std::to_string(f.yield)
                          : f.yield == sweep::Finding::Before ? " (before)"
                          : f.yield == sweep::Finding::After  ? " (after)"
                                                              : "")
                      << ": " << f.kind << ": " << f.detail;
    }
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(StartStates, Sweep, ::testing::ValuesIn(sweep::startStates()), testName);

} // namespace
