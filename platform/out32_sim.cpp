/*
 * Filters the recorded events down to the writes, in order, as (address, value) pairs; waits are
 * left out.
 */
#include "platform/out32_sim.h"

namespace platform::lpt {

std::vector<std::pair<uint16_t, uint8_t>> SimulatedPort::writes() const {
    std::vector<std::pair<uint16_t, uint8_t>> result;
    for (const PortEvent& e : events_)
        if (e.kind == PortEvent::Kind::Write) result.emplace_back(e.address, e.value);
    return result;
}

} // namespace platform::lpt
