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

    // Rebuilds the picture from a fetched spectrum: the bar of SelectedBand,
    // rows bottom-up, and calls step at the row that equals TriggerThreshold,
    // so at most once, before the rest of the bar is drawn. Returns the bar
    // height (-4 for silence, at most 127).
    int DrawBar(const std::array<float, FftBins>& bins, const std::function<void()>& step);
    // Counts quiet line-in ticks (level's low 16 bits below 500) and returns
    // whether this tick prints "NO AUDIO IN": while the count is above 40 with
    // its bit 4 set, so first at the 48th quiet tick, then 16 ticks off and 16 on.
    bool CountQuiet(std::uint32_t level, std::uint8_t modoAudio);

    // Audio channel the tick analyses; 0 when the last creation failed.
    std::uint32_t AudioChannel = 0;
    std::uint8_t SelectedBand = 0;
    std::int32_t TriggerThreshold = 0;
    // One byte per pixel, a palette index; row 0 is the bottom row.
    std::array<std::uint8_t, ImageWidth * ImageHeight> SpectrumImage{};
    std::int16_t NoAudioTicks = 0;
    // Whether the last tick printed "NO AUDIO IN" over its picture.
    bool NoAudioShown = false;
    // The source the window's opening started (1 line in, 2 file, 0 none); its closing releases it.
    std::uint8_t StartedSource = 0;
};
