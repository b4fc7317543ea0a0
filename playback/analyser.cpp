// The analyser's arithmetic: band geometry, bar height, the picture of one
// tick and the quiet-input count.

#include "playback/analyser.h"

#include "console/lumivor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int HighestBin = 1023;
constexpr int SlotWidth = 13; // 368 / 28, whole part
constexpr int BarWidth = 11;  // 368 / 28 - 2, rounded
constexpr int TallestBar = 127;
constexpr std::uint16_t QuietLevel = 500;
constexpr int QuietTicksBeforeWarning = 40;
constexpr int WarningPhaseBit = 16;

} // namespace

int Analyser::BandTopBin(int band) {
    const double top = std::nearbyint(std::pow(2.0, band * 10.0 / 27.0));
    return int(std::min<double>(top, HighestBin));
}

int Analyser::BarHeight(const std::array<float, FftBins>& bins, int band) {
    const int b1 = BandTopBin(band);
    // Summed in single precision, bin by bin, as the trigger levels were tuned.
    float sum = 0.0f;
    for (int k = 1; k <= b1; ++k)
        sum += bins[std::size_t(k)];
    const double y = std::sqrt(double(sum) / std::log10(10.0 + b1)) * 1.7 * 127 - 4;
    // A spectrum of garbage (not a number) draws no bar.
    if (std::isnan(y)) return -4;
    return int(std::min<double>(std::nearbyint(y), TallestBar));
}

const std::array<QRgb, 256>& Analyser::Palette() {
    static const std::array<QRgb, 256> palette = [] {
        std::array<QRgb, 256> p{};
        p.fill(qRgb(0, 0, 0));
        for (int i = 1; i <= TallestBar; ++i)
            p[std::size_t(i)] = qRgb(2 * i, 256 - 2 * i, 0);
        return p;
    }();
    return palette;
}

int Analyser::DrawBar(const std::array<float, FftBins>& bins, const std::function<void()>& step) {
    SpectrumImage.fill(0);
    const int x = SelectedBand;
    if (x >= BandCount) return -4; // no slot for it: draw nothing
    const int y = BarHeight(bins, x);
    for (int r = y - 1; r >= 0; --r) {
        std::fill_n(SpectrumImage.begin() + r * ImageWidth + SlotWidth * x, BarWidth, std::uint8_t(r + 1));
        if (r + 1 == TriggerThreshold && step) step();
    }
    return y;
}

bool Analyser::CountQuiet(std::uint32_t level, std::uint8_t modoAudio) {
    if ((level & 0xFFFFu) >= QuietLevel || modoAudio != 1) {
        NoAudioTicks = 0;
    } else if (NoAudioTicks == std::numeric_limits<std::int16_t>::max()) {
        // At the counter's limit go on in the same 32-tick phase, still above 40.
        NoAudioTicks = 64;
    } else {
        ++NoAudioTicks;
    }
    NoAudioShown = NoAudioTicks > QuietTicksBeforeWarning && (NoAudioTicks & WarningPhaseBit) != 0;
    return NoAudioShown;
}

Analyser& Lumivor::analyser() {
    if (!AnalyserState) AnalyserState = std::make_shared<Analyser>();
    return *AnalyserState;
}
