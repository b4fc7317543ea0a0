// The real audio backend: PortAudio plays streams and modules and records the
// live input; each channel keeps its latest samples for the spectrum and the
// level. Every call comes from the user-interface thread; the audio threads
// touch only their own channel's decoder, tap and recording procedure.

#include "platform/audio.h"
#include "platform/audio_signal.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform::audio {

namespace {

// The rate used when a caller passes freq 0, for both recording and output.
constexpr std::uint32_t DefaultRate = 44100;

// One entry per handle, owned by channels_. Its address is PortAudio's callback data, so its
// stream must be closed before the entry is erased.
struct Channel {
    enum class Kind { Stream, Music, Record };
    Kind kind = Kind::Stream;
    Handle handle = 0;
    std::unique_ptr<Decoder> decoder; // streams and modules
    std::mutex decoding;              // the decoder between its audio thread and a restart
    PaStream* pa = nullptr;
    int channels = 1;
    int rate = int(DefaultRate);
    SampleTap tap;
    RecordProc proc = nullptr;
    void* user = nullptr;
};

// Runs on PortAudio's thread. The callback reads up to frames from the decoder under the decoding
// lock and zero-fills the rest. For example, with 512 stereo frames asked and 300 got, floats
// 600..1023 become silence. It then feeds the tap. A short read returns paComplete, which ends the
// stream, and channelPlay has to stop it before starting it again.
int playCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* data) {
    auto* ch = static_cast<Channel*>(data);
    auto* out = static_cast<float*>(output);
    std::size_t got = 0;
    {
        std::lock_guard guard(ch->decoding);
        got = ch->decoder->read(out, frames);
    }
    std::fill(out + got * std::size_t(ch->channels), out + frames * std::size_t(ch->channels), 0.0f);
    ch->tap.push(out, frames, ch->channels);
    return got < frames ? paComplete : paContinue;
}

// The callback skips a block with no input. Otherwise it feeds the tap and then hands the block to
// proc with its length in bytes. For example, 256 stereo frames give 256 × 2 × 4 = 2048 bytes.
// With no proc the recording continues, and proc returning false completes it.
int recordCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* data) {
    auto* ch = static_cast<Channel*>(data);
    if (!input) return paContinue;
    ch->tap.push(static_cast<const float*>(input), frames, ch->channels);
    const bool more =
        !ch->proc || ch->proc(ch->handle, input,
                              std::uint32_t(frames * std::size_t(ch->channels) * sizeof(float)), ch->user);
    return more ? paContinue : paComplete;
}

class PortAudioBackend final : public Backend {
public:
    // The destructor runs at program exit for the static backend and releases whatever devices are
    // still open.
    ~PortAudioBackend() override {
        if (outputOpen_) free();
        if (recordOpen_) recordFree();
    }

    std::uint32_t getVersion() override { return LayerVersion; }

    // The flags are ignored. On success the device index and rate are remembered for later
    // streams, and freq 0 falls back to 44100.
    bool init(int device, std::uint32_t freq, std::uint32_t) override {
        if (outputOpen_) return fail(error::Already);
        PaDeviceIndex dev = paNoDevice;
        if (!openDevice(device, true, dev)) return false;
        outputDevice_ = dev;
        outputRate_ = freq ? freq : DefaultRate;
        outputOpen_ = true;
        return ok();
    }

    // Closes and erases every stream and module, leaving recording channels alone. Pa_Terminate
    // balances the Pa_Initialize made in openDevice.
    bool free() override {
        if (!outputOpen_) return fail(error::Init);
        closeChannels([](const Channel& c) { return c.kind != Channel::Kind::Record; });
        Pa_Terminate();
        outputOpen_ = false;
        return ok();
    }

    bool recordInit(int device) override {
        if (recordOpen_) return fail(error::Already);
        PaDeviceIndex dev = paNoDevice;
        if (!openDevice(device, false, dev)) return false;
        inputDevice_ = dev;
        recordOpen_ = true;
        return ok();
    }

    // chans 0 is raised to 1 and freq 0 becomes 44100. Latency falls back to 0.05 s when the
    // device has no info.
    Handle recordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t, RecordProc proc,
                       void* user) override {
        if (!recordOpen_) return failHandle(error::Init);
        auto ch = std::make_unique<Channel>();
        ch->kind = Channel::Kind::Record;
        ch->channels = int(std::max<std::uint32_t>(chans, 1));
        ch->rate = int(freq ? freq : DefaultRate);
        ch->proc = proc;
        ch->user = user;
        ch->handle = nextHandle_++;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(inputDevice_);
        PaStreamParameters in{inputDevice_, ch->channels, paFloat32,
                              info ? info->defaultLowInputLatency : 0.05, nullptr};
        if (Pa_OpenStream(&ch->pa, &in, nullptr, ch->rate, paFramesPerBufferUnspecified, paNoFlag,
                          recordCallback, ch.get()) != paNoError)
            return failHandle(error::Format);
        if (Pa_StartStream(ch->pa) != paNoError) {
            Pa_CloseStream(ch->pa);
            return failHandle(error::Start);
        }
        // The channel joins channels_ only once its stream is running, so a failed open leaves no
        // entry.
        return adopt(std::move(ch));
    }

    bool recordFree() override {
        if (!recordOpen_) return fail(error::Init);
        closeChannels([](const Channel& c) { return c.kind == Channel::Kind::Record; });
        Pa_Terminate();
        recordOpen_ = false;
        return ok();
    }

    // Any nonzero offset or length fails with NotAvailable. SampleLoop makes the decoder rewind at
    // the end of the file.
    Handle streamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length,
                            std::uint32_t flags) override {
        if (!outputOpen_) return failHandle(error::Init);
        if (offset != 0 || length != 0) return failHandle(error::NotAvailable);
        int code = error::Ok;
        auto decoder = openFileDecoder(file, (flags & SampleLoop) != 0, code);
        if (!decoder) return failHandle(code);
        return adoptDecoder(Channel::Kind::Stream, std::move(decoder));
    }

    Handle musicLoad(const QString& file, std::uint64_t offset, std::uint32_t length, std::uint32_t flags,
                     std::uint32_t freq) override {
        // The module's render rate is freq, or the rate given to init when freq is 0.
        if (!outputOpen_) return failHandle(error::Init);
        if (offset != 0 || length != 0) return failHandle(error::NotAvailable);
        int code = error::Ok;
        auto decoder = openModuleDecoder(file, int(freq ? freq : outputRate_), (flags & SampleLoop) != 0,
                                         (flags & MusicRamp) != 0, code);
        if (!decoder) return failHandle(code);
        return adoptDecoder(Channel::Kind::Music, std::move(decoder));
    }

    // The kind check makes a module handle given to streamFree fail with Handle, and the same
    // holds the other way round.
    bool streamFree(Handle stream) override { return freeOne(stream, Channel::Kind::Stream); }
    bool musicFree(Handle music) override { return freeOne(music, Channel::Kind::Music); }

    // The PortAudio stream is opened lazily on the first play. Restart rewinds under the decoding
    // lock so the callback never reads in the middle of a rewind. A stream that is still running
    // is only rewound and returns ok.
    bool channelPlay(Handle handle, bool restart) override {
        Channel* ch = find(handle);
        if (!ch || ch->kind == Channel::Kind::Record) return fail(error::Handle);
        if (restart) {
            std::lock_guard guard(ch->decoding);
            ch->decoder->rewind();
        }
        if (ch->pa) {
            if (Pa_IsStreamActive(ch->pa) == 1) return ok();
            Pa_StopStream(ch->pa); // a stream that ran to its end must be stopped before it starts again
        } else {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(outputDevice_);
            PaStreamParameters out{outputDevice_, ch->channels, paFloat32,
                                   info ? info->defaultHighOutputLatency : 0.1, nullptr};
            // paClipOff hands the decoder's floats through without clipping.
            if (Pa_OpenStream(&ch->pa, nullptr, &out, ch->rate, paFramesPerBufferUnspecified, paClipOff,
                              playCallback, ch) != paNoError) {
                ch->pa = nullptr;
                return fail(error::Format);
            }
        }
        return Pa_StartStream(ch->pa) == paNoError ? ok() : fail(error::Start);
    }

    // The data flag doubles as the length argument, so any other value fails. The caller's buffer
    // must hold 1024 floats: 4096 bytes are written and returned.
    std::int32_t channelGetData(Handle handle, void* buffer, std::uint32_t length) override {
        Channel* ch = find(handle);
        if (!ch) return failData(error::Handle);
        if (length != DataFft2048) return failData(error::NotAvailable);
        const auto magnitudes = spectrumOf(ch->tap.latest());
        std::memcpy(buffer, magnitudes.data(), sizeof magnitudes);
        ok();
        return std::int32_t(sizeof magnitudes);
    }

    // Returns the tap's peaks over rate / 50 frames. For example, 44100 / 50 = 882 frames.
    std::uint32_t channelGetLevel(Handle handle) override {
        Channel* ch = find(handle);
        if (!ch) {
            fail(error::Handle);
            return LevelFailed;
        }
        ok();
        return ch->tap.level(std::size_t(ch->rate / 50)); // the latest 20 ms
    }

    int errorGetCode() override { return error_; }

private:
    // Each helper records the outcome in error_ and returns the value its call reports. ok clears
    // the error, and the others set it and return false, 0 or -1.
    bool ok() {
        error_ = error::Ok;
        return true;
    }
    bool fail(int code) {
        error_ = code;
        return false;
    }
    Handle failHandle(int code) {
        error_ = code;
        return 0;
    }
    std::int32_t failData(int code) {
        error_ = code;
        return -1;
    }

    // device: -1 the default, n >= 1 the n-th device of the system.
    bool openDevice(int device, bool output, PaDeviceIndex& dev) {
        if (Pa_Initialize() != paNoError) return fail(error::Driver);
        dev = device < 0 ? (output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice())
                         : PaDeviceIndex(device - 1);
        const PaDeviceInfo* info = dev >= 0 && dev < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(dev) : nullptr;
        if (!info || (output ? info->maxOutputChannels : info->maxInputChannels) < 1) {
            Pa_Terminate();
            return fail(error::Device);
        }
        return true;
    }

    // The channel count and rate come from the decoder, so a mono 22050 Hz file opens a mono 22050
    // Hz stream.
    Handle adoptDecoder(Channel::Kind kind, std::unique_ptr<Decoder> decoder) {
        auto ch = std::make_unique<Channel>();
        ch->kind = kind;
        ch->channels = decoder->channels();
        ch->rate = decoder->sampleRate();
        ch->decoder = std::move(decoder);
        ch->handle = nextHandle_++;
        return adopt(std::move(ch));
    }

    // Takes ownership of the channel and clears the error.
    Handle adopt(std::unique_ptr<Channel> ch) {
        const Handle h = ch->handle;
        channels_[h] = std::move(ch);
        ok();
        return h;
    }

    Channel* find(Handle h) {
        auto it = channels_.find(h);
        return it == channels_.end() ? nullptr : it->second.get();
    }

    static void close(Channel& ch) {
        if (!ch.pa) return;
        // Closing waits for the callback to finish, so the channel can go afterwards.
        Pa_CloseStream(ch.pa);
        ch.pa = nullptr;
    }

    // erase returns the next iterator, which keeps the loop valid while it removes entries.
    template <typename Pred> void closeChannels(Pred pred) {
        for (auto it = channels_.begin(); it != channels_.end();) {
            if (pred(*it->second)) {
                close(*it->second);
                it = channels_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool freeOne(Handle h, Channel::Kind kind) {
        auto it = channels_.find(h);
        if (it == channels_.end() || it->second->kind != kind) return fail(error::Handle);
        close(*it->second);
        channels_.erase(it);
        return ok();
    }

    // Keyed by handle. nextHandle_ starts at 1 and only grows, so 0 is never issued and can stand
    // for failure.
    std::map<Handle, std::unique_ptr<Channel>> channels_;
    Handle nextHandle_ = 1;
    bool outputOpen_ = false;
    bool recordOpen_ = false;
    PaDeviceIndex outputDevice_ = paNoDevice;
    PaDeviceIndex inputDevice_ = paNoDevice;
    std::uint32_t outputRate_ = DefaultRate;
    int error_ = error::Ok;
};

} // namespace

// A function-local static: built on first use and destroyed at exit, when its destructor releases
// any open devices.
Backend& realBackend() {
    static PortAudioBackend backend;
    return backend;
}

} // namespace platform::audio
