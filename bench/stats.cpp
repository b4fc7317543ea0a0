/*
 * Statistics and clock helpers shared by the sections: mean, median and nearest-rank percentile
 * over copies of the samples, a steady wall clock, and the process's CPU time in milliseconds.
 * Empty input gives NaN.
 */
#include "bench/stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <sys/resource.h>

namespace bench {

double mean(const std::vector<double>& v) {
    if (v.empty()) return NAN;
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double median(std::vector<double> v) {
    return percentile(std::move(v), 50.0);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    // Nearest rank: for 5 values and p=50, rank = ceil(2.5) = 3, which is index 2, the middle
    // value. A p of 0 is clamped to rank 1.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(v.size()));
    const auto i = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(v.size()))) - 1;
    return v[i];
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double CpuMeter::percentOfCore() const {
    const double wall = wallMs();
    // Returns NaN rather than dividing by zero when no wall time has passed.
    return wall > 0 ? (cpuMs() - cpu0_) / wall * 100.0 : NAN;
}

} // namespace bench
