#pragma once
// The Open DMX USB cable: an FTDI chip behind an RS-485 line driver, on which
// the console makes the whole DMX signal itself, break included. One cable per
// program; its state is module-wide and closed at program start.
//
//   OpenDmxOpen();                  // opens and configures, reports in a box
//   OpenDmxLoadFrame(OutputLevels); // at every output tick ...
//   SendOpenDmxFrame();             // ... break, start code, 64 channel bytes
//   OpenDmxClose();

#include "console/state.h"
#include "platform/ftd2xx.h"

#include <array>
#include <cstdint>

// True once the cable is open and fully configured.
extern bool OpenDmxIsOpen;
extern platform::FT_HANDLE OpenDmxHandle;
// The DMX start code sent before the channel slots.
extern std::uint8_t OpenDmxStartCode;
// Channels 1..64 at positions 0..63.
extern std::array<std::uint8_t, 64> OpenDmxFrame;
extern std::uint32_t OpenDmxBytesWritten;

// The shortest time between two breaks: a break, its mark and 65 slots of
// 44 us each must have left the line before the next break may start.
inline constexpr double OpenDmxPacketMs = 3.0;

void OpenDmxOpen();
void OpenDmxClose();
// Closes the cable without any message: the program is ending.
void OpenDmxRelease();
// Takes elements 1..64 of the output buffer.
void OpenDmxLoadFrame(const Array1<std::uint8_t, OutputSlots>& levels);
void SendOpenDmxFrame();
