#pragma once
// The fixed settle times the USB drivers wait for a device to answer.

namespace output {

// Blocks the calling thread for ms milliseconds, as a device needs in real
// time; under a virtual clock (tests) the clock moves on by ms instead.
void driverSleep(int ms);

} // namespace output
