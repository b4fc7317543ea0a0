#pragma once
// A simulated audio library for tests: no device is opened and no sound is
// played. It logs every call, answers with what the test set (devices present
// or not, which files play as streams or modules, the version) and feeds every
// live channel the spectrum and level the test chose.
//
//   platform::audio::ScopedSimulation audio;      // the calls now reach it
//   audio.device().setPlayable("song.xm", platform::audio::SimulatedAudio::Kind::Music);
//   audio.device().setSpectrum(bins);

#include "platform/audio.h"

#include <QStringList>

#include <array>
#include <map>

namespace platform::audio {

class SimulatedAudio final : public Backend {
public:
    enum class Kind { Stream, Music, Record };

    // ---- What the test sets ----
    void setVersion(std::uint32_t version) { version_ = version; }
    void setOutputPresent(bool present) { outputPresent_ = present; }
    void setInputPresent(bool present) { inputPresent_ = present; }
    // A file whose name (without folder) is `name` opens as that kind; any other does not.
    void setPlayable(const QString& name, Kind kind) { playable_[name] = kind; }
    void setSpectrum(const std::array<float, 1024>& bins) { spectrum_ = bins; }
    void setLevel(std::uint32_t level) { level_ = level; }

    // ---- What the test reads ----
    // Every call in order, as "Name(arguments)".
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    bool outputOpen() const { return outputOpen_; }
    bool recordOpen() const { return recordOpen_; }
    bool alive(Handle h) const { return channels_.count(h) != 0; }
    bool playing(Handle h) const;
    std::size_t liveChannels() const { return channels_.size(); }
    // Hands the recording procedure one block of silence, as the recording
    // thread would; returns its answer (false when nothing records).
    bool deliverRecordedBlock();

    // ---- The calls ----
    std::uint32_t getVersion() override;
    bool init(int device, std::uint32_t freq, std::uint32_t flags) override;
    bool free() override;
    bool recordInit(int device) override;
    Handle recordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags, RecordProc proc,
                       void* user) override;
    bool recordFree() override;
    Handle streamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length,
                            std::uint32_t flags) override;
    Handle musicLoad(const QString& file, std::uint64_t offset, std::uint32_t length, std::uint32_t flags,
                     std::uint32_t freq) override;
    bool streamFree(Handle stream) override;
    bool musicFree(Handle music) override;
    bool channelPlay(Handle channel, bool restart) override;
    std::int32_t channelGetData(Handle channel, void* buffer, std::uint32_t length) override;
    std::uint32_t channelGetLevel(Handle channel) override;
    int errorGetCode() override { return error_; }

private:
    struct Channel {
        Kind kind;
        bool playing = false;
        RecordProc proc = nullptr;
        void* user = nullptr;
    };
    bool result(bool good, int code);
    Handle open(const QString& file, Kind kind);
    bool freeOne(Handle h, Kind kind);

    std::uint32_t version_ = LayerVersion;
    bool outputPresent_ = true;
    bool inputPresent_ = true;
    std::map<QString, Kind> playable_;
    std::array<float, 1024> spectrum_{};
    std::uint32_t level_ = 0;

    QStringList calls_;
    bool outputOpen_ = false;
    bool recordOpen_ = false;
    std::map<Handle, Channel> channels_;
    Handle nextHandle_ = 100;
    int error_ = error::Ok;
};

// Installs a SimulatedAudio for its lifetime, then gives the calls back to the real backend.
class ScopedSimulation {
public:
    ScopedSimulation() { setBackend(&device_); }
    ~ScopedSimulation() { setBackend(nullptr); }
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
    SimulatedAudio& device() { return device_; }

private:
    SimulatedAudio device_;
};

} // namespace platform::audio
