// The analyser's arithmetic: band geometry, bar height, the picture and the
// trigger of one tick, the quiet-input count.

#include "playback/analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

using Bins = std::array<float, Analyser::FftBins>;

// Bins 1 and 2 holding `sum` between them: what band 2 measures.
Bins band2Sum(float sum) {
    Bins b{};
    b[1] = sum / 2;
    b[2] = sum / 2;
    return b;
}

int pixel(const Analyser& a, int row, int column) {
    return a.SpectrumImage[std::size_t(row * Analyser::ImageWidth + column)];
}

} // namespace

TEST(AnalyserMath, BandTopBinFollowsThePowerOfTwoRuleAndIsCapped) {
    const std::vector<std::pair<int, int>> cases = {{0, 1},    {1, 1},    {2, 2},    {9, 10},
                                                    {18, 102}, {26, 792}, {27, 1023}};
    for (auto [band, top] : cases)
        EXPECT_EQ(Analyser::BandTopBin(band), top) << "band " << band;
}

TEST(AnalyserMath, BarHeight) {
    EXPECT_EQ(Analyser::BarHeight(Bins{}, 2), -4) << "silence";
    EXPECT_EQ(Analyser::BarHeight(band2Sum(0.1f), 2), 62) << "61.72";
    EXPECT_EQ(Analyser::BarHeight(band2Sum(0.3f), 2), 110) << "109.83";
    EXPECT_EQ(Analyser::BarHeight(band2Sum(50.0f), 2), 127) << "capped";

    // Bin 0 (the constant part) is never measured; bands 0 and 1 measure bin 1 alone.
    Bins b{};
    b[0] = 100.0f;
    EXPECT_EQ(Analyser::BarHeight(b, 27), -4);
    b[1] = 0.2f;
    EXPECT_EQ(Analyser::BarHeight(b, 0), Analyser::BarHeight(b, 1));
    EXPECT_EQ(Analyser::BarHeight(b, 0), 91); // sqrt(0.2 / log10 11) x 215.9 - 4 = 90.62

    // Band 27 reaches bin 1023, divided by log10(1033).
    Bins top{};
    top[1023] = 2.0f;
    EXPECT_EQ(Analyser::BarHeight(top, 26), -4);
    EXPECT_EQ(Analyser::BarHeight(top, 27), 127);
    top[1023] = 0.05f; // sqrt(0.05 / 3.01410) x 215.9 - 4 = 23.81
    EXPECT_EQ(Analyser::BarHeight(top, 27), 24);
}

TEST(AnalyserMath, PaletteRunsFromGreenToRed) {
    const auto& p = Analyser::Palette();
    EXPECT_EQ(p[0], qRgb(0, 0, 0));
    EXPECT_EQ(p[1], qRgb(2, 254, 0));
    EXPECT_EQ(p[64], qRgb(128, 128, 0));
    EXPECT_EQ(p[127], qRgb(254, 2, 0));
}

TEST(AnalyserTick, TriggersOnceWhenTheBarReachesTheThreshold) {
    struct Case {
        float sum; // of band 2
        int gain;  // threshold = 255 - gain
        int steps;
    };
    const std::vector<Case> cases = {
        {0.1f, 147, 0},  // bar 62 below threshold 108
        {0.3f, 147, 1},  // bar 110
        {0.0f, 254, 0},  // silence: no row at all
        {0.1f, 254, 1},  // threshold 1
        {50.0f, 128, 1}, // threshold 127, bar capped at 127
        {50.0f, 127, 0}, // threshold 128 cannot be reached
        {50.0f, 255, 0}, // threshold 0 never steps
    };
    for (const Case& c : cases) {
        Analyser a;
        a.SelectedBand = 2;
        a.TriggerThreshold = 255 - c.gain;
        int steps = 0;
        a.DrawBar(band2Sum(c.sum), [&] { ++steps; });
        EXPECT_EQ(steps, c.steps) << "sum " << c.sum << " gain " << c.gain;
    }

    // A bar exactly as high as the threshold steps.
    Analyser a;
    a.SelectedBand = 2;
    a.TriggerThreshold = 62;
    int steps = 0;
    EXPECT_EQ(a.DrawBar(band2Sum(0.1f), [&] { ++steps; }), 62);
    EXPECT_EQ(steps, 1);
}

TEST(AnalyserTick, StepsWhileTheBarIsDrawnDownToItsThresholdRow) {
    Analyser a;
    a.SelectedBand = 2;
    a.TriggerThreshold = 100;
    std::vector<int> drawnAtStep;
    a.DrawBar(band2Sum(0.3f), [&] { drawnAtStep = {pixel(a, 109, 26), pixel(a, 99, 26), pixel(a, 98, 26)}; });
    // Rows 109 down to 99 are drawn when the step runs, row 98 not yet.
    EXPECT_EQ(drawnAtStep, (std::vector<int>{110, 100, 0}));
    EXPECT_EQ(pixel(a, 0, 26), 1);
}

TEST(AnalyserTick, PictureHoldsOnlyTheBarOfTheSelectedBand) {
    Analyser a;
    a.SpectrumImage.fill(7); // the last tick's picture is cleared
    a.SelectedBand = 27;
    a.TriggerThreshold = 0;
    Bins loud{};
    loud.fill(1.0f);
    EXPECT_EQ(a.DrawBar(loud, nullptr), 127);
    for (int r = 0; r < Analyser::ImageHeight; ++r) {
        for (int col = 0; col < Analyser::ImageWidth; ++col) {
            const int expected = (col >= 351 && col <= 361) ? r + 1 : 0;
            ASSERT_EQ(pixel(a, r, col), expected) << "row " << r << " column " << col;
        }
    }

    // A band outside the slots draws nothing instead of writing past a row.
    a.SelectedBand = 40;
    int steps = 0;
    a.DrawBar(loud, [&] { ++steps; });
    EXPECT_EQ(steps, 0);
    for (std::uint8_t byte : a.SpectrumImage)
        ASSERT_EQ(byte, 0);
}

TEST(AnalyserQuiet, WarningBlinksFromTheFortyEighthQuietLineInTick) {
    Analyser a;
    std::vector<int> shown;
    for (int tick = 1; tick <= 130; ++tick)
        if (a.CountQuiet(499, 1)) shown.push_back(tick);
    std::vector<int> expected;
    for (int from : {48, 80, 112})
        for (int t = from; t < from + 16 && t <= 130; ++t)
            expected.push_back(t);
    EXPECT_EQ(shown, expected);

    // A loud tick ends it at once; the high word (right channel) does not count.
    EXPECT_FALSE(a.CountQuiet(500, 1));
    EXPECT_EQ(a.NoAudioTicks, 0);
    a.NoAudioTicks = 60;
    EXPECT_FALSE(a.CountQuiet(0xFFFF0000u | 10u, 2)) << "file mode never warns";
    EXPECT_EQ(a.NoAudioTicks, 0);
    // A failed level call (all bits set) reads as loud.
    a.NoAudioTicks = 60;
    EXPECT_FALSE(a.CountQuiet(0xFFFFFFFFu, 1));
    EXPECT_EQ(a.NoAudioTicks, 0);
}

TEST(AnalyserQuiet, WarningGoesOnBlinkingPastTheCounterLimit) {
    Analyser a;
    a.NoAudioTicks = std::numeric_limits<std::int16_t>::max() - 40;
    std::vector<bool> shown;
    for (int tick = 0; tick < 128; ++tick)
        shown.push_back(a.CountQuiet(0, 1));
    // The 32-tick rhythm continues across the limit: 16 on, 16 off.
    for (std::size_t i = 32; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], shown[i - 32]) << "tick " << i;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 64);
    EXPECT_GT(a.NoAudioTicks, 40);
}
