/*
 * Routes the three joystick calls to the installed backend, or to a Linux backend created on first
 * use when none is installed, and maps kernel axis values onto 0..65535. Each wrapper checks its
 * arguments first. It then lets the backend fill a local record and copies that record to the
 * caller only when the result is JoyNoError.
 */
#include "platform/joystick.h"

#include "platform/joystick_linux.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace platform {
namespace joystick {

namespace {

// nullptr selects the Linux backend; the pointer is atomic so a test can switch backends while
// calls are running.
std::atomic<Backend*> installed{nullptr};

Backend& linuxBackend() {
    static LinuxJoysticks sticks;
    return sticks;
}

} // namespace

std::uint32_t axisToPosition(std::int16_t value) {
    // -32767..32767 stretched onto 0..65535; 0 lands on 32767.5 and rounds to 32768.
    const int v = value < -32767 ? -32767 : value;
    // Worked values: 32767 gives 65534 * 65535 / 65534 = 65535, and 1 gives 32768.50001, which
    // rounds to 32769.
    const double position = static_cast<double>(v + 32767) * 65535.0 / 65534.0;
    return static_cast<std::uint32_t>(std::nearbyint(position));
}

Backend& backend() {
    Backend* b = installed.load();
    return b ? *b : linuxBackend();
}

void setBackend(Backend* replacement) {
    installed.store(replacement);
}

Backend* installedBackend() {
    return installed.load();
}

} // namespace joystick

std::uint32_t joyGetNumDevs() {
    return joystick::backend().numDevs();
}

std::uint32_t joyGetDevCapsA(std::uintptr_t id, JoyCaps* caps, std::uint32_t size) {
    if (!caps || size != sizeof(JoyCaps)) return JoyBadParameter;
    // Ids wider than 32 bits are rejected before the narrowing cast, so 2^32 cannot wrap onto slot
    // 0.
    if (id > UINT32_MAX) return JoyBadId;
    // Filled in a copy, so a failing read leaves the caller's record as it was.
    JoyCaps read{};
    const std::uint32_t result = joystick::backend().devCaps(static_cast<std::uint32_t>(id), read);
    if (result == JoyNoError) *caps = read;
    return result;
}

std::uint32_t joyGetPos(std::uint32_t id, JoyInfo* info) {
    if (!info) return JoyBadParameter;
    JoyInfo read{};
    const std::uint32_t result = joystick::backend().position(id, read);
    if (result == JoyNoError) *info = read;
    return result;
}

} // namespace platform
