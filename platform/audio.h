#pragma once
// The audio calls of the sound-to-light analyser: an output device that plays
// audio files and tracker modules in a loop, a recording device for the live
// input, and for any channel the magnitudes of a 2048-sample FFT of what it
// plays or records now, and its peak level.
//
// Channels are numbered handles (0 = failure). A failed call records an error
// code that ErrorGetCode returns; a successful one clears it.
//
// Which backend the calls reach is a switch: by default the real one
// (PortAudio for the devices, libsndfile for audio files, libopenmpt for
// modules, KissFFT for the spectrum; audio_portaudio.cpp); tests install a
// simulated one (audio_sim.h) with audio::setBackend or audio::ScopedSimulation.

#include <QString>

#include <cstdint>

namespace platform::audio {

using Handle = std::uint32_t;

// Called on the recording thread with each block of recorded samples (32-bit
// floats, interleaved); returning false stops the recording.
using RecordProc = bool (*)(Handle channel, const void* buffer, std::uint32_t length, void* user);

// Version of this layer's interface, 2.4: the high 16 bits are 0x0204.
inline constexpr std::uint32_t LayerVersion = 0x02040000;

// Flags.
inline constexpr std::uint32_t SampleLoop = 0x4;          // a stream or module plays in a loop
inline constexpr std::uint32_t MusicRamp = 0x200;         // volume ramping of module samples
inline constexpr std::uint32_t DataFft2048 = 0x80000003u; // ChannelGetData: 1024 magnitudes
inline constexpr std::uint32_t LevelFailed = 0xFFFFFFFFu; // ChannelGetLevel of no channel

// Error codes.
namespace error {
inline constexpr int Ok = 0;
inline constexpr int Memory = 1;
inline constexpr int FileOpen = 2;
inline constexpr int Driver = 3;
inline constexpr int Handle = 5;
inline constexpr int Format = 6;
inline constexpr int Init = 8;
inline constexpr int Start = 9;
inline constexpr int Already = 14;
inline constexpr int Device = 23;
inline constexpr int NotAvailable = 37;
inline constexpr int FileForm = 41;
inline constexpr int Unknown = -1;
} // namespace error

std::uint32_t GetVersion();
// Opens the output device (-1 = the default) at freq Hz; false when it cannot
// be opened or is already open.
bool Init(int device, std::uint32_t freq, std::uint32_t flags);
// Releases the output device and every stream and module on it.
bool Free();
// Opens the recording device (-1 = the default).
bool RecordInit(int device);
// Starts recording chans channels at freq Hz, handing each block to proc;
// returns the recording channel or 0.
Handle RecordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags, RecordProc proc, void* user);
// Stops recording and releases the recording device.
bool RecordFree();
// A stream of an audio file (wav, aiff, flac, ogg, mp1/mp2/mp3) from offset,
// length bytes (0 = the whole file), or 0 when the file is not such a file or
// the output device is not open. Only offset 0 and length 0 are supported.
Handle StreamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length, std::uint32_t flags);
// A tracker module (mod, xm, s3m, it, mtm, umx, mo3 and the rest libopenmpt
// reads) rendered at freq Hz (0 = the device's), or 0.
Handle MusicLoad(const QString& file, std::uint64_t offset, std::uint32_t length, std::uint32_t flags,
                 std::uint32_t freq);
bool StreamFree(Handle stream);
bool MusicFree(Handle music);
// Starts a stream or module playing (restart: from its beginning).
bool ChannelPlay(Handle channel, bool restart);
// With DataFft2048: writes 1024 floats, the magnitudes of bins 0..1023 of a
// Hann-windowed 2048-sample FFT of the channel's latest 2048 samples mixed to
// mono (a full-scale sine centred on a bin reads 0.5 there, 0.25 in each
// neighbour), and returns the bytes written; -1 on failure, leaving the
// buffer as it was.
std::int32_t ChannelGetData(Handle channel, void* buffer, std::uint32_t length);
// Peak levels of the latest 20 ms, 0..32768: left in the low 16 bits, right in
// the high 16 bits (a mono channel gives the same in both); LevelFailed when
// there is no such channel.
std::uint32_t ChannelGetLevel(Handle channel);
int ErrorGetCode();

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::uint32_t getVersion() = 0;
    virtual bool init(int device, std::uint32_t freq, std::uint32_t flags) = 0;
    virtual bool free() = 0;
    virtual bool recordInit(int device) = 0;
    virtual Handle recordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags, RecordProc proc,
                               void* user) = 0;
    virtual bool recordFree() = 0;
    virtual Handle streamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length,
                                    std::uint32_t flags) = 0;
    virtual Handle musicLoad(const QString& file, std::uint64_t offset, std::uint32_t length,
                             std::uint32_t flags, std::uint32_t freq) = 0;
    virtual bool streamFree(Handle stream) = 0;
    virtual bool musicFree(Handle music) = 0;
    virtual bool channelPlay(Handle channel, bool restart) = 0;
    virtual std::int32_t channelGetData(Handle channel, void* buffer, std::uint32_t length) = 0;
    virtual std::uint32_t channelGetLevel(Handle channel) = 0;
    virtual int errorGetCode() = 0;
};

// The backend the calls use. setBackend(nullptr) goes back to the real one;
// the caller keeps ownership of anything it installs.
Backend& backend();
void setBackend(Backend* replacement);

// The real backend, created on first use.
Backend& realBackend();

} // namespace platform::audio
