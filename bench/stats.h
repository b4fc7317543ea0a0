#pragma once

// Small statistics over samples and the process's CPU clock.

#include <functional>
#include <utility>
#include <vector>

namespace bench {

double mean(const std::vector<double>& v);
double median(std::vector<double> v);
// Nearest-rank percentile p (0..100).
double percentile(std::vector<double> v, double p);

// Milliseconds on a monotonic clock since an arbitrary origin.
double nowMs();

// User plus system CPU time of the whole process (all threads), in milliseconds.
double processCpuMs();

// CPU use over a stretch of wall time, as a percentage of one core; the
// CPU time of the benchmark's own helpers (excluded) does not count.
class CpuMeter {
public:
    explicit CpuMeter(std::function<double()> excludedCpuMs = {})
        : excluded_(std::move(excludedCpuMs)), wall0_(nowMs()), cpu0_(cpuMs()) {}
    double wallMs() const { return nowMs() - wall0_; }
    double percentOfCore() const;

private:
    double cpuMs() const { return processCpuMs() - (excluded_ ? excluded_() : 0.0); }

    std::function<double()> excluded_;
    double wall0_;
    double cpu0_;
};

} // namespace bench
