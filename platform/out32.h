#pragma once
// Parallel-port access for the parallel-port DMX interfaces: Out32 writes one
// byte to a port register, portWait holds the strobe timing between writes.
//
// Which port the calls reach is a switch: by default Linux ppdev
// (out32_ppdev.h); tests install a simulated port (out32_sim.h) with
// lpt::setBackend or lpt::ScopedSimulation.

#include <chrono>
#include <cstdint>

namespace platform {

// Writes the low byte of `value` to the I/O port `address`, at once. Only the
// data (base + 0) and control (base + 2) registers of the ports at 0x278,
// 0x378 and 0x3BC are reached; any other address writes nothing.
void Out32(int16_t address, int16_t value);

// One wait count lasts this long, so the default timing counts (50 after a
// data byte, 20 after each strobe edge) give 50 us data set-up and 20 us per
// strobe phase: well within what a parallel-port DMX adapter samples, and a
// 65-byte frame of 5.85 ms or a 257-byte frame of 23.1 ms fits a 70 ms tick.
inline constexpr std::chrono::microseconds kPortWaitUnit{1};

// Busy-waits `count` units (nothing for count <= 0). It spins rather than
// sleeps, because a sleep would oversleep the short strobe phases many times.
void portWait(int count);

namespace lpt {

class Backend {
public:
    virtual ~Backend() = default;
    virtual void write(uint16_t address, uint8_t value) = 0;
    virtual void wait(int count) = 0;
};

// The backend Out32 and portWait use. setBackend(nullptr) goes back to ppdev;
// the caller keeps ownership of anything it installs.
Backend& backend();
void setBackend(Backend* replacement);

// The busy-wait of the real backends.
void spinWait(int count);

} // namespace lpt
} // namespace platform
