// The audio layer without any device: the spectrum and level of a channel's
// latest samples, the file and module decoders, and the real backend's
// answers to calls that need a device it has not opened.

#include "platform/audio.h"
#include "platform/audio_signal.h"

#include <QFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace audio = platform::audio;

namespace {

std::array<float, audio::FftSize> sine(double bin, double amplitude) {
    std::array<float, audio::FftSize> s{};
    for (int n = 0; n < audio::FftSize; ++n)
        s[std::size_t(n)] = float(amplitude * std::sin(2.0 * std::numbers::pi * bin * n / audio::FftSize));
    return s;
}

// A mono 16-bit wav of `frames` samples counting up, written through libsndfile.
QString writeWav(const QString& path, int frames) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[std::size_t(i)] = short(i * 16);
    sf_writef_short(f, samples.data(), frames);
    sf_close(f);
    return path;
}

} // namespace

// The scale the analyser's gain and threshold are calibrated on: |X[k]| x 2 /
// 2048 under a periodic Hann window (bin 0: |X[0]| / 2048).
TEST(AudioSignal, AFullScaleSineReadsAHalfInItsBinAndAQuarterInItsNeighbours) {
    const struct {
        int bin;
        double amplitude;
    } tones[] = {{2, 1.0}, {10, 1.0}, {64, 1.0}, {500, 1.0}, {1000, 1.0}, {64, 0.25}};
    for (const auto& t : tones) {
        SCOPED_TRACE(testing::Message() << "bin " << t.bin << " amplitude " << t.amplitude);
        const auto m = audio::spectrumOf(sine(t.bin, t.amplitude));
        const std::size_t k = std::size_t(t.bin);
        EXPECT_NEAR(m[k], 0.5 * t.amplitude, 1e-4);
        EXPECT_NEAR(m[k - 1], 0.25 * t.amplitude, 1e-4);
        EXPECT_NEAR(m[k + 1], 0.25 * t.amplitude, 1e-4);
        EXPECT_LT(m[k + 3], 1e-4);
        EXPECT_LT(m[k - 2], 1e-4);
    }
    // A constant: bin 0 is not doubled.
    std::array<float, audio::FftSize> constant{};
    constant.fill(1.0f);
    const auto dc = audio::spectrumOf(constant);
    EXPECT_NEAR(dc[0], 0.5, 1e-4);
    EXPECT_NEAR(dc[1], 0.5, 1e-4);
    EXPECT_LT(dc[2], 1e-4);

    const auto silence = audio::spectrumOf({});
    for (float v : silence)
        ASSERT_EQ(v, 0.0f);
}

// What the channel's spectrum is taken of: its newest 2048 samples, stereo
// mixed to mono.
TEST(AudioSignal, TheSpectrumIsOfTheNewestSamplesMixedToMono) {
    const auto tone = sine(64, 1.0);
    const struct {
        const char* name;
        double left, right;
        double expected; // in bin 64
    } cases[] = {
        {"both sides", 1.0, 1.0, 0.5}, {"left only", 1.0, 0.0, 0.25}, {"opposite sides", 1.0, -1.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio::SampleTap tap;
        // Older samples first: a loud tone elsewhere that must not show.
        std::vector<float> frames;
        for (int n = 0; n < 3000; ++n) {
            const float old = float(std::sin(2.0 * std::numbers::pi * 300 * n / audio::FftSize));
            frames.push_back(old);
            frames.push_back(old);
        }
        for (float v : tone) {
            frames.push_back(float(c.left * v));
            frames.push_back(float(c.right * v));
        }
        tap.push(frames.data(), frames.size() / 2, 2);

        const auto m = audio::spectrumOf(tap.latest());
        EXPECT_NEAR(m[64], c.expected, 1e-4);
        EXPECT_LT(m[300], 1e-4);
    }
}

TEST(AudioSignal, TapKeepsTheLatestSamplesAndPeakLevelsPerSide) {
    audio::SampleTap tap;
    // Stereo: left 0.5, right -0.25; then a louder left spike long ago.
    std::vector<float> frames;
    frames.push_back(1.0f);
    frames.push_back(0.0f);
    for (int i = 0; i < 1000; ++i) {
        frames.push_back(0.5f);
        frames.push_back(-0.25f);
    }
    tap.push(frames.data(), frames.size() / 2, 2);
    EXPECT_EQ(tap.level(882), 16384u | (8192u << 16)) << "the spike is older than the window";
    EXPECT_EQ(tap.level(5000), 32768u | (8192u << 16)) << "at most the whole tap";

    // Mono reads the same on both sides; the mix for the spectrum is oldest first.
    audio::SampleTap mono;
    std::vector<float> ramp(audio::FftSize + 10);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / float(ramp.size());
    mono.push(ramp.data(), ramp.size(), 1);
    const auto latest = mono.latest();
    EXPECT_EQ(latest.front(), ramp[10]);
    EXPECT_EQ(latest.back(), ramp.back());
    // The last sample 2057 / 2058 of full scale is 32752.08 steps.
    EXPECT_EQ(mono.level(100), 32752u | (32752u << 16));

    // Peaks go to the nearest step: 0.1 and 0.2 of full scale are 3276.8 and 6553.6 steps.
    audio::SampleTap fractions;
    const float frame[] = {0.1f, -0.2f};
    fractions.push(frame, 1, 2);
    EXPECT_EQ(fractions.level(1), 3277u | (6554u << 16));
}

TEST(AudioSignal, FileDecoderLoopsOrEndsAndRejectsWhatIsNotAudio) {
    QTemporaryDir dir;
    const QString wav = writeWav(dir.filePath(QStringLiteral("tone.wav")), 1000);
    int code = -99;

    auto once = audio::openFileDecoder(wav, false, code);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(code, audio::error::Ok);
    EXPECT_EQ(once->channels(), 1);
    EXPECT_EQ(once->sampleRate(), 8000);
    std::vector<float> out(2500);
    EXPECT_EQ(once->read(out.data(), out.size()), 1000u);
    EXPECT_NEAR(out[1], 16.0 / 32768.0, 1e-6) << "normalised floats";

    auto looped = audio::openFileDecoder(wav, true, code);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->read(out.data(), out.size()), 2500u);
    EXPECT_EQ(out[1001], out[1]) << "starts again from the beginning";

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not audio at all, neither a stream nor a module");
    f.close();
    struct Case {
        QString path;
        int code;
    };
    for (const Case& c :
         {Case{text, audio::error::FileForm}, Case{dir.filePath("missing.wav"), audio::error::FileOpen}}) {
        EXPECT_EQ(audio::openFileDecoder(c.path, true, code), nullptr) << c.path.toStdString();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(audio::openModuleDecoder(c.path, 44100, true, true, code), nullptr) << c.path.toStdString();
        EXPECT_EQ(code, c.code);
    }
}

TEST(AudioRealBackend, CallsThatNeedAnUnopenedDeviceFailWithTheirCodes) {
    audio::Backend& real = audio::realBackend();
    EXPECT_EQ(real.getVersion() >> 16, 0x0204u);

    EXPECT_EQ(real.streamCreateFile(QStringLiteral("song.wav"), 0, 0, audio::SampleLoop), 0u);
    EXPECT_EQ(real.errorGetCode(), audio::error::Init);
    EXPECT_EQ(real.musicLoad(QStringLiteral("song.xm"), 0, 0, audio::SampleLoop, 0), 0u);
    EXPECT_EQ(real.errorGetCode(), audio::error::Init);
    EXPECT_EQ(real.recordStart(44100, 1, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(real.errorGetCode(), audio::error::Init);
    EXPECT_FALSE(real.free());
    EXPECT_FALSE(real.recordFree());

    std::array<float, 1024> buffer;
    buffer.fill(7.0f);
    EXPECT_EQ(real.channelGetData(12345, buffer.data(), audio::DataFft2048), -1);
    EXPECT_EQ(real.errorGetCode(), audio::error::Handle);
    EXPECT_EQ(buffer[0], 7.0f) << "a failed call leaves the buffer alone";
    EXPECT_EQ(real.channelGetLevel(12345), audio::LevelFailed);
    EXPECT_FALSE(real.channelPlay(12345, false));
}
