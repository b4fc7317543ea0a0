#include "bench/googlebench.h"

#include <vector>

namespace bench {

namespace {

// Keeps the figure of the one case instead of printing Google Benchmark's own table.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Adjusted times are in the run's unit; the cases use nanoseconds.
            nanoseconds = run.GetAdjustedRealTime();
        }
    }
    std::optional<double> nanoseconds;
};

void initialiseOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    static char name[] = "lumivor_bench";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    benchmark::Initialize(&argc, argv);
}

} // namespace

std::optional<double> runGoogleBenchmark(const std::string& name,
                                         const std::function<void(benchmark::State&)>& body,
                                         double minTimeSeconds) {
    initialiseOnce();
    benchmark::ClearRegisteredBenchmarks();
    benchmark::RegisterBenchmark(name.c_str(), [&body](benchmark::State& state) { body(state); })
        ->MinTime(minTimeSeconds)
        ->Unit(benchmark::kNanosecond);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::ClearRegisteredBenchmarks();
    return collector.nanoseconds;
}

} // namespace bench
