/*
 * Turns channel audio into what the analyser reads and decodes the sources that feed it. SampleTap
 * keeps the latest FftSize frames in ring buffers, as a mono mix and as left and right, under one
 * mutex. The audio threads push into it, and the interface thread reads latest for spectrumOf or
 * level for peaks. spectrumOf applies a Hann window to the samples and returns scaled one-sided
 * magnitudes from a real FFT. FileDecoder wraps libsndfile and ModuleDecoder wraps libopenmpt,
 * each behind the Decoder interface with optional looping.
 */
#include "platform/audio_signal.h"

#include "platform/audio.h"

#include <QFile>
#include <QFileInfo>

#include <kiss_fftr.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::audio {

std::array<float, FftBins> spectrumOf(const std::array<float, FftSize>& samples) {
    // One plan for the program: the spectrum is taken 40 times a second.
    static const struct Plan {
        kiss_fftr_cfg cfg = kiss_fftr_alloc(FftSize, 0, nullptr, nullptr);
        // The Hann window 0.5 − 0.5·cos(2πn/N) is 0 at n = 0 and 1 at n = N/2. It is computed once
        // with the plan.
        std::array<float, FftSize> window{};
        Plan() {
            for (int n = 0; n < FftSize; ++n)
                window[std::size_t(n)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / FftSize));
        }
        ~Plan() { kiss_fftr_free(cfg); }
    } plan;

    std::array<float, FftSize> windowed{};
    for (std::size_t n = 0; n < FftSize; ++n)
        windowed[n] = samples[n] * plan.window[n];
    // kiss_fftr writes FftSize / 2 + 1 complex bins. The loop below reads only the first FftBins
    // of them.
    std::array<kiss_fft_cpx, FftBins + 1> bins{};
    kiss_fftr(plan.cfg, windowed.data(), bins.data());

    // One-sided magnitudes, |X[k]| x 2 / N (bin 0: |X[0]| / N), on which the
    // analyser's gain and threshold figures are calibrated: with the window's
    // coherent gain of one half, a full-scale sine centred on a bin reads 0.5
    // there and 0.25 in each neighbour.
    std::array<float, FftBins> magnitudes{};
    // For example, |X[k]| = 512 at k ≥ 1 gives 512 × 2 / 2048 = 0.5.
    for (std::size_t k = 0; k < FftBins; ++k)
        magnitudes[k] =
            float(std::hypot(double(bins[k].r), double(bins[k].i)) * (k == 0 ? 1.0 : 2.0) / FftSize);
    return magnitudes;
}

// Each frame adds one slot to all three rings: its channels averaged for mono, channel 0 for left,
// and channel 1, or channel 0 again for mono, for right. For example, the stereo frame (0.4, −0.2)
// stores mono 0.1. next_ wraps at FftSize.
void SampleTap::push(const float* frames, std::size_t count, int channels) {
    if (channels < 1) return;
    std::lock_guard guard(lock_);
    for (std::size_t f = 0; f < count; ++f) {
        const float* frame = frames + f * std::size_t(channels);
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += frame[c];
        mono_[next_] = sum / float(channels);
        left_[next_] = frame[0];
        right_[next_] = channels > 1 ? frame[1] : frame[0];
        next_ = (next_ + 1) % FftSize;
    }
}

// next_ is the oldest slot, so rotating there puts the samples in time order. Before FftSize
// frames have arrived, the front holds zeros.
std::array<float, FftSize> SampleTap::latest() const {
    std::lock_guard guard(lock_);
    std::array<float, FftSize> out{};
    // Oldest first.
    std::rotate_copy(mono_.begin(), mono_.begin() + std::ptrdiff_t(next_), mono_.end(), out.begin());
    return out;
}

// The loop walks back from the newest slot over at most FftSize frames. Peaks above 1 count as 1,
// so a peak of 0.5 gives 16384 and full scale gives 32768. The right channel is shifted into the
// high 16 bits.
std::uint32_t SampleTap::level(std::size_t frames) const {
    std::lock_guard guard(lock_);
    frames = std::min<std::size_t>(frames, FftSize);
    float peakL = 0.0f, peakR = 0.0f;
    for (std::size_t i = 1; i <= frames; ++i) {
        const std::size_t at = (next_ + FftSize - i) % FftSize;
        peakL = std::max(peakL, std::fabs(left_[at]));
        peakR = std::max(peakR, std::fabs(right_[at]));
    }
    auto scale = [](float peak) {
        return std::uint32_t(std::nearbyint(std::min(1.0, double(peak)) * 32768.0));
    };
    return scale(peakL) | (scale(peakR) << 16);
}

namespace {

class FileDecoder final : public Decoder {
public:
    FileDecoder(SNDFILE* file, const SF_INFO& info, bool loop) : file_(file), info_(info), loop_(loop) {}
    ~FileDecoder() override { sf_close(file_); }

    int channels() const override { return info_.channels; }
    int sampleRate() const override { return info_.samplerate; }
    // The loop reads until frames are filled. With loop set, a read that yields nothing rewinds
    // once. rewound resets after any data, so each pass through the file's end can rewind again.
    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        bool rewound = false;
        while (done < frames) {
            const sf_count_t got =
                sf_readf_float(file_, out + done * std::size_t(info_.channels), sf_count_t(frames - done));
            if (got > 0) {
                done += std::size_t(got);
                rewound = false;
                continue;
            }
            // A file that yields nothing even from its start would loop for ever.
            if (!loop_ || rewound) break;
            rewind();
            rewound = true;
        }
        return done;
    }
    void rewind() override { sf_seek(file_, 0, SEEK_SET); }

private:
    SNDFILE* file_;
    SF_INFO info_;
    bool loop_;
};

class ModuleDecoder final : public Decoder {
public:
    ModuleDecoder(openmpt_module* module, int rate) : module_(module), rate_(rate) {}
    ~ModuleDecoder() override { openmpt_module_destroy(module_); }

    // Modules always render as interleaved stereo at the rate they were opened with.
    int channels() const override { return 2; }
    int sampleRate() const override { return rate_; }
    std::size_t read(float* out, std::size_t frames) override {
        // openmpt returns the frames rendered. Without repeat it returns fewer than asked once the
        // module ends, which completes the stream.
        return openmpt_module_read_interleaved_float_stereo(module_, rate_, frames, out);
    }
    void rewind() override { openmpt_module_set_position_seconds(module_, 0.0); }

private:
    openmpt_module* module_;
    int rate_;
};

// A path that names an existing file which libsndfile could not open is reported as FileForm.
// Otherwise the file is missing and the code is FileOpen.
int missingOrUnreadable(const QString& path) {
    return QFileInfo(path).isFile() ? error::FileForm : error::FileOpen;
}

} // namespace

std::unique_ptr<Decoder> openFileDecoder(const QString& path, bool loop, int& errorCode) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        errorCode = missingOrUnreadable(path);
        return nullptr;
    }
    // Files with no channels, no rate or no frames are rejected, so a looping decoder never faces
    // an empty file from the start.
    if (info.channels < 1 || info.samplerate < 1 || info.frames <= 0) {
        sf_close(file);
        errorCode = error::FileForm;
        return nullptr;
    }
    // Integer files read as floats in -1..1.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    errorCode = error::Ok;
    return std::make_unique<FileDecoder>(file, info, loop);
}

// The whole file is read into memory for libopenmpt. A file that opens but is not a module fails
// with FileForm.
std::unique_ptr<Decoder> openModuleDecoder(const QString& path, int rate, bool loop, bool ramp,
                                           int& errorCode) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errorCode = error::FileOpen;
        return nullptr;
    }
    const QByteArray data = f.readAll();
    int failure = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(
        data.constData(), std::size_t(data.size()), openmpt_log_func_silent, nullptr,
        openmpt_error_func_ignore, nullptr, &failure, nullptr, nullptr);
    if (!module) {
        errorCode = error::FileForm;
        return nullptr;
    }
    // A repeat count of −1 repeats for ever and 0 plays once. Without MusicRamp the ramping
    // strength is set to 0.
    openmpt_module_set_repeat_count(module, loop ? -1 : 0);
    if (!ramp) openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    errorCode = error::Ok;
    return std::make_unique<ModuleDecoder>(module, rate);
}

} // namespace platform::audio
