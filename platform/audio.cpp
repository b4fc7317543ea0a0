/*
 * Routes every audio call through one switchable backend. The installed pointer is atomic, so
 * reading and replacing it from different threads does not race. When it is null, backend() falls
 * back to the real backend from realBackend. Each wrapper forwards its arguments unchanged and
 * returns the current backend's result, so handles and error codes come straight from that
 * backend.
 */
#include "platform/audio.h"

#include <atomic>

namespace platform::audio {

namespace {
std::atomic<Backend*> installed{nullptr};
} // namespace

Backend& backend() {
    Backend* b = installed.load();
    return b ? *b : realBackend();
}

// The pointer is stored without taking ownership. Whatever is installed must outlive every call
// made while it is in place.
void setBackend(Backend* replacement) {
    installed.store(replacement);
}

std::uint32_t GetVersion() {
    return backend().getVersion();
}
bool Init(int device, std::uint32_t freq, std::uint32_t flags) {
    return backend().init(device, freq, flags);
}
bool Free() {
    return backend().free();
}
bool RecordInit(int device) {
    return backend().recordInit(device);
}
Handle RecordStart(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags, RecordProc proc,
                   void* user) {
    return backend().recordStart(freq, chans, flags, proc, user);
}
bool RecordFree() {
    return backend().recordFree();
}
Handle StreamCreateFile(const QString& file, std::uint64_t offset, std::uint64_t length,
                        std::uint32_t flags) {
    return backend().streamCreateFile(file, offset, length, flags);
}
Handle MusicLoad(const QString& file, std::uint64_t offset, std::uint32_t length, std::uint32_t flags,
                 std::uint32_t freq) {
    return backend().musicLoad(file, offset, length, flags, freq);
}
bool StreamFree(Handle stream) {
    return backend().streamFree(stream);
}
bool MusicFree(Handle music) {
    return backend().musicFree(music);
}
bool ChannelPlay(Handle channel, bool restart) {
    return backend().channelPlay(channel, restart);
}
std::int32_t ChannelGetData(Handle channel, void* buffer, std::uint32_t length) {
    return backend().channelGetData(channel, buffer, length);
}
std::uint32_t ChannelGetLevel(Handle channel) {
    return backend().channelGetLevel(channel);
}
int ErrorGetCode() {
    return backend().errorGetCode();
}

} // namespace platform::audio
