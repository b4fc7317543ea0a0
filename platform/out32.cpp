/*
 * Routes Out32 and portWait to the installed test backend when one is set, otherwise to a
 * PpdevBackend built on first use. The atomic pointer lets any thread switch backends; whatever is
 * installed stays owned by the caller.
 */
#include "platform/out32.h"

#include "platform/out32_ppdev.h"

#include <atomic>

namespace platform {
namespace lpt {

namespace {

std::atomic<Backend*> installed{nullptr};

Backend& realBackend() {
    static PpdevBackend ports;
    return ports;
}

} // namespace

Backend& backend() {
    Backend* b = installed.load();
    return b ? *b : realBackend();
}

void setBackend(Backend* replacement) {
    installed.store(replacement);
}

void spinWait(int count) {
    if (count <= 0) return;
    // For example, count 50 with the 1 us unit spins until 50 us have passed on the steady clock.
    const auto deadline = std::chrono::steady_clock::now() + count * kPortWaitUnit;
    while (std::chrono::steady_clock::now() < deadline) {
    }
}

} // namespace lpt

void Out32(int16_t address, int16_t value) {
    // A negative int16_t address keeps its 16-bit pattern, and only the low byte of value is
    // written: 0x105 writes 0x05.
    lpt::backend().write(static_cast<uint16_t>(address), static_cast<uint8_t>(value & 0xFF));
}

void portWait(int count) {
    lpt::backend().wait(count);
}

} // namespace platform
