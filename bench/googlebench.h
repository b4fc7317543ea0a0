#pragma once

// Runs single Google Benchmark cases from inside the program and hands back
// their figures, so they join the one table.

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>

namespace bench {

// Real time per iteration in nanoseconds, or nothing when the case failed.
std::optional<double> runGoogleBenchmark(const std::string& name,
                                         const std::function<void(benchmark::State&)>& body,
                                         double minTimeSeconds = 0.3);

} // namespace bench
