#pragma once
// Joysticks, reached through the three calls the console makes:
// joyGetNumDevs, joyGetDevCapsA and joyGetPos. Each joystick has an id, its
// slot: 0 .. joyGetNumDevs() - 1. A call returns JoyNoError (0) on success and
// another JoyResult when the id names no slot, an argument is wrong or no
// readable joystick sits in the slot.
//
// Positions run 0..65535 on every axis, 0 at the minimum (left, up) and
// 65535 at the maximum. The Linux backend numbers the joysticks present at
// /dev/input/jsN as slots 0..15 in the order of N and reads them through the
// kernel's joystick interface: its axes report
// -32767..32767, mapped linearly onto 0..65535 with halves rounded to even
// (-32767 -> 0, 0 -> 32768, 32767 -> 65535; the kernel's rare -32768 counts
// as -32767). Axes 0, 1 and 2 of the position are the device's X, Y and Z
// (its absolute X, Y and Z axes where the driver maps them elsewhere).
// Buttons: bit n of the button mask is button n + 1.
//
// Which joysticks the calls reach is a switch, as for the other device layers:
// the Linux backend by default; tests install a simulated one
// (joystick_sim.h) with joystick::setBackend or joystick::ScopedSimulation.

#include <cstdint>

namespace platform {

enum JoyResult : std::uint32_t {
    JoyNoError = 0,
    JoyBadId = 1,        // no such slot
    JoyBadParameter = 2, // null record or a capability buffer of the wrong size
    JoyUnplugged = 3,    // nothing readable in the slot
};

// A joystick's position.
struct JoyInfo {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    std::uint32_t buttons = 0; // bit n: button n + 1 pressed
};

// A joystick's capabilities, 72 bytes: the size the caller passes.
struct JoyCaps {
    std::uint16_t makerId = 0;   // 0 when unknown
    std::uint16_t productId = 0; // 0 when unknown
    char name[32] = {};          // product name, zero-terminated
    std::uint32_t xMin = 0;
    std::uint32_t xMax = 0;
    std::uint32_t yMin = 0;
    std::uint32_t yMax = 0;
    std::uint32_t zMin = 0;
    std::uint32_t zMax = 0;
    std::uint32_t numButtons = 0;
    std::uint32_t periodMin = 0; // shortest useful polling period, ms
    std::uint32_t periodMax = 0; // longest polling period, ms
};
static_assert(sizeof(JoyCaps) == 72, "the capability record is 72 bytes");

inline constexpr std::uint32_t JoyPositionMax = 65535;

// Number of joystick slots (present or not).
std::uint32_t joyGetNumDevs();
// Fills caps of joystick id; size must be sizeof(JoyCaps). On failure caps is untouched.
std::uint32_t joyGetDevCapsA(std::uintptr_t id, JoyCaps* caps, std::uint32_t size);
// Fills info with joystick id's current position. On failure info is untouched.
std::uint32_t joyGetPos(std::uint32_t id, JoyInfo* info);

namespace joystick {

// The kernel's axis value (-32767..32767) as a position 0..65535.
std::uint32_t axisToPosition(std::int16_t value);

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::uint32_t numDevs() = 0;
    // An id at or past numDevs() answers JoyBadId. A failing call leaves its record alone.
    virtual std::uint32_t devCaps(std::uint32_t id, JoyCaps& caps) = 0;
    virtual std::uint32_t position(std::uint32_t id, JoyInfo& info) = 0;
};

// The backend the three calls use. setBackend(nullptr) goes back to the
// Linux joysticks; the caller keeps ownership of anything it installs.
Backend& backend();
void setBackend(Backend* replacement);
// The backend set by setBackend, or nullptr for the Linux one.
Backend* installedBackend();

} // namespace joystick
} // namespace platform
