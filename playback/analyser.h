#pragma once

// The sound-to-light analyser's arithmetic and state: which audio channel it
// measures, the band and trigger threshold of its settings window, the
// picture of one tick and the count of quiet ticks. One instance per console;
// it outlives the analyser window, so the channel, band and threshold survive
// a closing.

#include <QRgb>

#include <array>
#include <cstdint>
#include <functional>

class Analyser {
public:
    static constexpr int ImageWidth = 368;
    static constexpr int ImageHeight = 127;
    static constexpr int BandCount = 28; // bands 0..27
    static constexpr int FftBins = 1024;

    // Highest frequency bin of band 0..27: 2^(band x 10 / 27), rounded half to
    // even, at most 1023. A band sums bins 1..BandTopBin.
    static int BandTopBin(int band);
    // Bar height of a band in rows, at most 127; silence gives -4.
    static int BarHeight(const std::array<float, FftBins>& bins, int band);
    // The 256 colours of the picture: 0 black, i = 1..127 from green (bottom) to red (top).
    static const std::array<QRgb, 256>& Palette();

    // What one tick did.
    struct Tick {
        int bar = 0;
        bool stepped = false;
        bool noAudioShown = false;
    };
    // One tick over a fetched spectrum and level: rebuilds the picture, calls
    // step once when the bar reaches TriggerThreshold (at that row, before the
    // rest of the tick), then counts quiet line-in ticks for the warning.
    Tick UpdateSpectrum(const std::array<float, FftBins>& bins, std::uint32_t level, std::uint8_t modoAudio,
                        const std::function<void()>& step);

    // Audio channel the tick analyses; 0 when the last creation failed.
    std::uint32_t AudioChannel = 0;
    std::uint8_t SelectedBand = 0;
    std::int32_t TriggerThreshold = 0;
    // One byte per pixel, a palette index; row 0 is the bottom row.
    std::array<std::uint8_t, ImageWidth * ImageHeight> SpectrumImage{};
    std::int16_t NoAudioTicks = 0;
    // Whether the last tick printed "NO AUDIO IN" over its picture.
    bool NoAudioShown = false;
};
