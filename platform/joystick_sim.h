#pragma once
// Simulated joysticks for tests: slots that can be plugged and unplugged,
// positions set by the test, capability and position reads that can be told
// to fail, and a log of every call.
//
//   platform::joystick::ScopedSimulation joy;   // the calls now reach it
//   joy.sticks().plug(0);
//   joy.sticks().setPosition(0, 65535, 0);

#include "platform/joystick.h"

#include <cstdint>
#include <vector>

namespace platform::joystick {

struct JoyCall {
    enum class Kind { NumDevs, DevCaps, Position };
    Kind kind;
    std::uint32_t id = 0; // 0 for NumDevs
    bool operator==(const JoyCall&) const = default;
};

class SimulatedJoysticks : public Backend {
public:
    // Every slot starts empty.
    explicit SimulatedJoysticks(std::uint32_t slotCount = 16);

    std::uint32_t numDevs() override;
    std::uint32_t devCaps(std::uint32_t id, JoyCaps& caps) override;
    std::uint32_t position(std::uint32_t id, JoyInfo& info) override;

    // A plugged stick answers both reads; it starts centred with full-range
    // axes and four buttons.
    void plug(std::uint32_t id);
    void unplug(std::uint32_t id);
    void setPosition(std::uint32_t id, std::uint32_t x, std::uint32_t y, std::uint32_t z = 0,
                     std::uint32_t buttons = 0);
    // What the capability read returns for a plugged stick.
    void setCaps(std::uint32_t id, const JoyCaps& caps);
    // Makes one kind of read fail on a plugged stick (true) or answer again.
    void failCaps(std::uint32_t id, bool fail);
    void failPosition(std::uint32_t id, bool fail);

    const std::vector<JoyCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    struct Stick {
        bool plugged = false;
        bool capsFail = false;
        bool positionFail = false;
        JoyInfo position{};
        JoyCaps caps{};
    };
    Stick* stick(std::uint32_t id);

    std::vector<Stick> sticks_;
    std::vector<JoyCall> calls_;
};

// Installs a SimulatedJoysticks for its lifetime, then gives the calls back
// to the Linux joysticks.
class ScopedSimulation {
public:
    // Nests: the backend in force before is put back at the end.
    explicit ScopedSimulation(std::uint32_t slotCount = 16)
        : sticks_(slotCount), previous_(installedBackend()) {
        setBackend(&sticks_);
    }
    ~ScopedSimulation() { setBackend(previous_); }
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
    SimulatedJoysticks& sticks() { return sticks_; }

private:
    SimulatedJoysticks sticks_;
    Backend* previous_;
};

} // namespace platform::joystick
