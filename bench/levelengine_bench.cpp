// The cost of recomputing the 64 channels, which a fade loop does on every pass.

#include "bench/googlebench.h"
#include "bench/sections.h"
#include "console/levelengine.h"
#include "console/state.h"

#include <memory>

namespace bench {

namespace {

// A busy desk: both presets and the submaster side carry levels, masters part way.
std::unique_ptr<ConsoleState> busyDesk() {
    // Each array gets its own multiplier, so every source carries a different pattern across the
    // channels.
    auto s = std::make_unique<ConsoleState>();
    for (int c = 1; c <= ChannelCount; ++c) {
        // For example, channel 3 gets PresetA 111 and PresetB 30, since 3*91+13 = 286 and 286 %
        // 256 = 30.
        s->PresetA[c] = static_cast<std::int16_t>((c * 37) % 256);
        s->PresetB[c] = static_cast<std::int16_t>((c * 91 + 13) % 256);
        s->MemoryA[c] = (c * 53) % 256;
        s->MemoryB[c] = (c * 29 + 7) % 256;
        // SubMix stays below 64: channel 10 gives 110 % 64 = 46.
        s->SubMix[c] = static_cast<std::int16_t>((c * 11) % 64);
    }
    s->BankALevel = 131;
    // The two bank levels sum to 255, and the crossfade loop below keeps them that way.
    s->BankBLevel = 255 - 131;
    s->MasterALevel = 240;
    s->MasterBLevel = 200;
    s->GrandMaster = 230;
    s->MemoryFadeA = 100;
    s->MemoryFadeB = 155;
    return s;
}

} // namespace

// Runs two Google Benchmark cases on the same desk, one for each mix routine over all channels.
// Each case yields nanoseconds per pass, which are reported in microseconds, or as missing when
// the case gave no figure.
void measureLevelEngine(Report& report) {
    const char* section = "level engine";
    auto desk = busyDesk();
    ConsoleState& s = *desk;

    const auto presets = runGoogleBenchmark("MixPresets x64", [&s](benchmark::State& state) {
        for (auto _ : state) {
            for (std::int16_t c = 1; c <= ChannelCount; ++c)
                MixPresets(s, c);
            // DoNotOptimize on the output array, together with ClobberMemory, keeps the compiler
            // from discarding the mix as unused work.
            benchmark::DoNotOptimize(s.OutputLevels.data());
            benchmark::ClobberMemory();
            // Move the crossfade so no pass repeats the previous one.
            s.BankALevel = (s.BankALevel + 1) & 255;
            // B is recomputed from A, so the pair always sums to 255. The & 255 wraps A from 255
            // back to 0.
            s.BankBLevel = 255 - s.BankALevel;
        }
    });
    const auto memory = runGoogleBenchmark("MixMemory x64", [&s](benchmark::State& state) {
        for (auto _ : state) {
            for (std::int16_t c = 1; c <= ChannelCount; ++c)
                MixMemory(s, c);
            benchmark::DoNotOptimize(s.OutputLevels.data());
            benchmark::ClobberMemory();
            // The submaster fade moves the same way: 100 steps to 101, 255 wraps to 0, and B
            // mirrors A.
            s.MemoryFadeA = (s.MemoryFadeA + 1) & 255;
            s.MemoryFadeB = 255 - s.MemoryFadeA;
        }
    });

    // Nanoseconds divided by 1000 give microseconds, so 2500 ns is reported as 2.5 us.
    if (presets)
        report.info(section, "MixPresets, all 64 channels", *presets / 1000.0, "us",
                    "one pass of an A/B fade");
    else
        report.missing(section, "MixPresets, all 64 channels", "benchmark failed");
    if (memory)
        report.info(section, "MixMemory, all 64 channels", *memory / 1000.0, "us",
                    "one pass of a submaster fade");
    else
        report.missing(section, "MixMemory, all 64 channels", "benchmark failed");
}

} // namespace bench
