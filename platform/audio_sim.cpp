/*
 * Each call a test can observe appends "Name(arguments)" to the call log, then checks the flags
 * the test set and the output and recording open states, and the calls that can fail store their
 * outcome through result() so errorGetCode() reports the code of the last such call. Stream,
 * module and recording channels share one map keyed by handle; handles come from a counter that
 * starts at 100 and only grows, so 0 is never a live handle and a freed handle is never handed out
 * again. Data and level queries answer any live handle with the spectrum and level the test last
 * set.
 */
#include "platform/audio_sim.h"

#include <QFileInfo>

#include <cstring>
#include <vector>

namespace platform::audio {

namespace {
// Lowercase hex with no padding, so 255 logs as "0xff" and 0 as "0x0".
QString hex(std::uint32_t v) {
    return QStringLiteral("0x%1").arg(v, 0, 16);
}
} // namespace

// Success ignores code and stores Ok; returning good lets callers write "return result(...)".
bool SimulatedAudio::result(bool good, int code) {
    error_ = good ? error::Ok : code;
    return good;
}

// An unknown handle reads as not playing, the same as a live channel that was never played.
bool SimulatedAudio::playing(Handle h) const {
    auto it = channels_.find(h);
    return it != channels_.end() && it->second.playing;
}

std::uint32_t SimulatedAudio::getVersion() {
    calls_ << QStringLiteral("GetVersion()");
    return version_;
}

bool SimulatedAudio::init(int device, std::uint32_t freq, std::uint32_t flags) {
    calls_ << QStringLiteral("Init(%1,%2,%3)").arg(device).arg(freq).arg(flags);
    // Checked before presence, so a second Init reports Already even after the test removes the
    // output device.
    if (outputOpen_) return result(false, error::Already);
    if (!outputPresent_) return result(false, error::Device);
    outputOpen_ = true;
    return result(true, 0);
}

bool SimulatedAudio::free() {
    calls_ << QStringLiteral("Free()");
    if (!outputOpen_) return result(false, error::Init);
    // Only stream and music channels go; recording channels and the recording state outlive Free,
    // and the freed handles then fail later calls with the Handle error.
    std::erase_if(channels_, [](const auto& c) { return c.second.kind != Kind::Record; });
    outputOpen_ = false;
    return result(true, 0);
}

bool SimulatedAudio::recordInit(int device) {
    calls_ << QStringLiteral("RecordInit(%1)").arg(device);
    if (recordOpen_) return result(false, error::Already);
    if (!inputPresent_) return result(false, error::Device);
    recordOpen_ = true;
    return result(true, 0);
}

Handle SimulatedAudio::recordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
                                   RecordProc proc, void* user) {
    calls_ << QStringLiteral("RecordStart(%1,%2,%3,%4)")
                  .arg(freq)
                  .arg(chans)
                  .arg(flags)
                  .arg(proc ? "proc" : "none");
    // 0 is the failure handle, since no live channel can have it.
    if (!recordOpen_) {
        result(false, error::Init);
        return 0;
    }
    const Handle h = nextHandle_++;
    // A recording channel is playing from the start and keeps the procedure and user pointer for
    // deliverRecordedBlock.
    channels_[h] = Channel{Kind::Record, true, proc, user};
    result(true, 0);
    return h;
}

bool SimulatedAudio::recordFree() {
    calls_ << QStringLiteral("RecordFree()");
    if (!recordOpen_) return result(false, error::Init);
    std::erase_if(channels_, [](const auto& c) { return c.second.kind == Kind::Record; });
    recordOpen_ = false;
    return result(true, 0);
}

Handle SimulatedAudio::open(const QString& file, Kind kind) {
    if (!outputOpen_) {
        result(false, error::Init);
        return 0;
    }
    // Only the name without folder is looked up, so "a/song.xm" and "song.xm" match one entry; a
    // name set as Music fails StreamCreateFile with FileForm.
    auto it = playable_.find(QFileInfo(file).fileName());
    if (it == playable_.end() || it->second != kind) {
        result(false, error::FileForm);
        return 0;
    }
    const Handle h = nextHandle_++;
    // New stream and music channels are not playing until ChannelPlay.
    channels_[h] = Channel{kind};
    result(true, 0);
    return h;
}

Handle SimulatedAudio::streamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length,
                                        std::uint32_t flags) {
    calls_ << QStringLiteral("StreamCreateFile(%1,%2,%3,%4)")
                  .arg(QFileInfo(file).fileName())
                  .arg(offset)
                  .arg(length)
                  .arg(hex(flags));
    return open(file, Kind::Stream);
}

Handle SimulatedAudio::musicLoad(const QString& file, std::uint64_t offset, std::uint32_t length,
                                 std::uint32_t flags, std::uint32_t freq) {
    calls_ << QStringLiteral("MusicLoad(%1,%2,%3,%4,%5)")
                  .arg(QFileInfo(file).fileName())
                  .arg(offset)
                  .arg(length)
                  .arg(hex(flags))
                  .arg(freq);
    return open(file, Kind::Music);
}

bool SimulatedAudio::freeOne(Handle h, Kind kind) {
    auto it = channels_.find(h);
    // A handle of the wrong kind, such as a module handle passed to StreamFree, fails and stays
    // alive.
    if (it == channels_.end() || it->second.kind != kind) return result(false, error::Handle);
    channels_.erase(it);
    return result(true, 0);
}

bool SimulatedAudio::streamFree(Handle stream) {
    calls_ << QStringLiteral("StreamFree(%1)").arg(stream);
    return freeOne(stream, Kind::Stream);
}

bool SimulatedAudio::musicFree(Handle music) {
    calls_ << QStringLiteral("MusicFree(%1)").arg(music);
    return freeOne(music, Kind::Music);
}

bool SimulatedAudio::channelPlay(Handle channel, bool restart) {
    calls_ << QStringLiteral("ChannelPlay(%1,%2)").arg(channel).arg(restart ? 1 : 0);
    auto it = channels_.find(channel);
    // restart is only logged; a second play keeps the channel playing. Recording handles fail
    // here.
    if (it == channels_.end() || it->second.kind == Kind::Record) return result(false, error::Handle);
    it->second.playing = true;
    return result(true, 0);
}

std::int32_t SimulatedAudio::channelGetData(Handle channel, void* buffer, std::uint32_t length) {
    calls_ << QStringLiteral("ChannelGetData(%1,%2)").arg(channel).arg(hex(length));
    // Any live handle answers, even a recording channel or one never played.
    if (!channels_.count(channel)) {
        result(false, error::Handle);
        return -1;
    }
    // Only the FFT request is served: 1024 floats, 4096 bytes, which the caller's buffer must
    // hold.
    if (length != DataFft2048) {
        result(false, error::NotAvailable);
        return -1;
    }
    std::memcpy(buffer, spectrum_.data(), sizeof spectrum_);
    result(true, 0);
    return std::int32_t(sizeof spectrum_);
}

std::uint32_t SimulatedAudio::channelGetLevel(Handle channel) {
    calls_ << QStringLiteral("ChannelGetLevel(%1)").arg(channel);
    if (!channels_.count(channel)) {
        result(false, error::Handle);
        return LevelFailed;
    }
    result(true, 0);
    return level_;
}

bool SimulatedAudio::deliverRecordedBlock() {
    // The return inside the loop means only the first recording channel with a procedure, in
    // handle order, gets the block of 441 floats (1764 bytes).
    for (auto& [handle, ch] : channels_) {
        if (ch.kind != Kind::Record || !ch.proc) continue;
        const std::vector<float> silence(441, 0.0f);
        return ch.proc(handle, silence.data(), std::uint32_t(silence.size() * sizeof(float)), ch.user);
    }
    return false;
}

} // namespace platform::audio
