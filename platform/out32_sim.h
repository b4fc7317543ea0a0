#pragma once
// A simulated parallel port for tests: records every write and every wait in
// order, and waits for nothing.
//
//   platform::lpt::ScopedSimulation lpt;   // Out32 and portWait now reach it
//   platform::Out32(0x378, 5); platform::portWait(50);
//   lpt.port().events()

#include "platform/out32.h"

#include <utility>
#include <vector>

namespace platform::lpt {

struct PortEvent {
    enum class Kind { Write, Wait };
    Kind kind;
    uint16_t address = 0; // writes
    uint8_t value = 0;    // writes
    int count = 0;        // waits
    bool operator==(const PortEvent&) const = default;

    static PortEvent write(uint16_t address, uint8_t value) { return {Kind::Write, address, value, 0}; }
    static PortEvent wait(int count) { return {Kind::Wait, 0, 0, count}; }
};

class SimulatedPort : public Backend {
public:
    void write(uint16_t address, uint8_t value) override {
        events_.push_back(PortEvent::write(address, value));
    }
    void wait(int count) override { events_.push_back(PortEvent::wait(count)); }

    const std::vector<PortEvent>& events() const { return events_; }
    // The writes alone, as (address, value).
    std::vector<std::pair<uint16_t, uint8_t>> writes() const;
    void clear() { events_.clear(); }

private:
    std::vector<PortEvent> events_;
};

// Installs a SimulatedPort for its lifetime, then gives the calls back to
// ppdev.
class ScopedSimulation {
public:
    ScopedSimulation() { setBackend(&port_); }
    ~ScopedSimulation() { setBackend(nullptr); }
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
    SimulatedPort& port() { return port_; }

private:
    SimulatedPort port_;
};

} // namespace platform::lpt
