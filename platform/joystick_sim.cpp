/*
 * A test backend holding a fixed vector of slot records, each with a plugged flag, two failure
 * flags, a stored position and stored capabilities. Each of the three backend calls appends a
 * JoyCall to the log before answering, including calls with a bad id. Ids past the vector answer
 * JoyBadId; an unplugged slot or a set failure flag answers JoyUnplugged and leaves the caller's
 * record untouched.
 */
#include "platform/joystick_sim.h"

#include <cstring>

namespace platform::joystick {

SimulatedJoysticks::SimulatedJoysticks(std::uint32_t slotCount) : sticks_(slotCount) {}

SimulatedJoysticks::Stick* SimulatedJoysticks::stick(std::uint32_t id) {
    // Returning nullptr for out-of-range ids makes every setter silently ignore them.
    return id < sticks_.size() ? &sticks_[id] : nullptr;
}

std::uint32_t SimulatedJoysticks::numDevs() {
    calls_.push_back({JoyCall::Kind::NumDevs, 0});
    return static_cast<std::uint32_t>(sticks_.size());
}

std::uint32_t SimulatedJoysticks::devCaps(std::uint32_t id, JoyCaps& caps) {
    calls_.push_back({JoyCall::Kind::DevCaps, id});
    const Stick* s = stick(id);
    if (!s) return JoyBadId;
    if (!s->plugged || s->capsFail) return JoyUnplugged;
    caps = s->caps;
    return JoyNoError;
}

std::uint32_t SimulatedJoysticks::position(std::uint32_t id, JoyInfo& info) {
    calls_.push_back({JoyCall::Kind::Position, id});
    const Stick* s = stick(id);
    if (!s) return JoyBadId;
    if (!s->plugged || s->positionFail) return JoyUnplugged;
    info = s->position;
    return JoyNoError;
}

void SimulatedJoysticks::plug(std::uint32_t id) {
    Stick* s = stick(id);
    if (!s) return;
    *s = Stick{};
    s->plugged = true;
    // 32768 is where axisToPosition puts a kernel axis value of 0.
    s->position = {32768, 32768, 32768, 0};
    std::strncpy(s->caps.name, "Simulated joystick", sizeof(s->caps.name) - 1);
    s->caps.xMax = s->caps.yMax = s->caps.zMax = JoyPositionMax;
    s->caps.numButtons = 4;
}

void SimulatedJoysticks::unplug(std::uint32_t id) {
    // Unplugging keeps the position and capabilities; a later plug overwrites them.
    if (Stick* s = stick(id)) s->plugged = false;
}

void SimulatedJoysticks::setPosition(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                                     std::uint32_t buttons) {
    if (Stick* s = stick(id)) s->position = {x, y, z, buttons};
}

void SimulatedJoysticks::setCaps(std::uint32_t id, const JoyCaps& caps) {
    if (Stick* s = stick(id)) s->caps = caps;
}

void SimulatedJoysticks::failCaps(std::uint32_t id, bool fail) {
    if (Stick* s = stick(id)) s->capsFail = fail;
}

void SimulatedJoysticks::failPosition(std::uint32_t id, bool fail) {
    if (Stick* s = stick(id)) s->positionFail = fail;
}

} // namespace platform::joystick
