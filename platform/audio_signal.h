#pragma once
// The signal side of the real audio backend, free of any device: the spectrum
// and the peak level of the latest samples of a channel, and the decoders
// that turn audio files and tracker modules into samples.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

inline constexpr int FftSize = 2048;
inline constexpr int FftBins = FftSize / 2;

// Magnitudes of bins 0..1023 of an FFT of 2048 samples under a periodic Hann
// window: |X[k]| x 2 / 2048, bin 0 |X[0]| / 2048. A full-scale sine centred on
// bin k reads 0.5 in bin k and 0.25 in its neighbours.
std::array<float, FftBins> spectrumOf(const std::array<float, FftSize>& samples);

// The latest samples of a channel, written by the audio thread and read by
// the user-interface thread.
class SampleTap {
public:
    // Interleaved frames of `channels` channels; the first is left, the second
    // (if any) right. Keeps the mono mix for the spectrum.
    void push(const float* frames, std::size_t count, int channels);
    std::array<float, FftSize> latest() const;
    // Peaks of the latest `frames` frames, each 0..32768: left low, right high.
    std::uint32_t level(std::size_t frames) const;

private:
    mutable std::mutex lock_;
    std::array<float, FftSize> mono_{};
    std::array<float, FftSize> left_{};
    std::array<float, FftSize> right_{};
    std::size_t next_ = 0; // oldest sample, the next one written
};

// Renders a file or module as interleaved float frames.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    // Up to `frames` frames into out; fewer (0 at the end) unless looping,
    // which starts again from the beginning.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    virtual void rewind() = 0;
};

// Audio files through libsndfile; nullptr (with an error code) when the file
// cannot be opened or is not audio it reads.
std::unique_ptr<Decoder> openFileDecoder(const QString& path, bool loop, int& errorCode);
// Tracker modules through libopenmpt, rendered in stereo at rate Hz; without
// ramp, sample volumes change without ramping.
std::unique_ptr<Decoder> openModuleDecoder(const QString& path, int rate, bool loop, bool ramp,
                                           int& errorCode);

} // namespace platform::audio
