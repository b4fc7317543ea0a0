#pragma once
// The FT_* calls the Open DMX USB and DMX USB Pro drivers make on FTDI USB
// serial chips, with the usual status numbers of that interface (FT_OK is 0).
//
// Two backends stand behind the calls:
//   - real: libftdi1 on FTDI 0403:6001 chips (libftdi detaches the kernel's
//     serial driver from a chip it opens); the default.
//   - simulated (ftd2xx_sim.h): devices on a simulated bus that log every call,
//     can be told to fail any call, and can answer like a DMX USB Pro widget.
// platform::ftdi::useSimulated(true) switches every call to the simulated bus
// (and empties it); useSimulated(false) goes back to the real chips. Handles
// belong to the backend that issued them.
//
// A handle is a small number, 0 meaning "no device". Every call but
// FT_ListDevices and FT_Open takes the handle first; an unknown handle gives
// FT_INVALID_HANDLE. Calls run on the caller's thread and may block: FT_Read
// up to its read time-out, FT_Write until the chip took the bytes or its
// write time-out ran out.

#include <chrono>
#include <cstdint>

namespace platform {

using FT_STATUS = std::uint32_t;
using FT_HANDLE = std::uint32_t;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
inline constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
inline constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
inline constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
inline constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
inline constexpr FT_STATUS FT_INVALID_ARGS = 16;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_ListDevices flags.
inline constexpr std::uint32_t FT_LIST_NUMBER_ONLY = 0x80000000;
inline constexpr std::uint32_t FT_LIST_BY_INDEX = 0x40000000;
inline constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2;
// Size of the text buffer FT_ListDevices fills by index (terminating 0 included).
inline constexpr int FT_LIST_TEXT_SIZE = 64;

// FT_SetDataCharacteristics.
inline constexpr std::uint8_t FT_BITS_8 = 8;
inline constexpr std::uint8_t FT_BITS_7 = 7;
inline constexpr std::uint8_t FT_STOP_BITS_1 = 0;
inline constexpr std::uint8_t FT_STOP_BITS_2 = 2;
inline constexpr std::uint8_t FT_PARITY_NONE = 0;
inline constexpr std::uint8_t FT_PARITY_ODD = 1;
inline constexpr std::uint8_t FT_PARITY_EVEN = 2;
inline constexpr std::uint8_t FT_PARITY_MARK = 3;
inline constexpr std::uint8_t FT_PARITY_SPACE = 4;

// FT_SetFlowControl.
inline constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
inline constexpr std::uint16_t FT_FLOW_RTS_CTS = 0x0100;
inline constexpr std::uint16_t FT_FLOW_DTR_DSR = 0x0200;
inline constexpr std::uint16_t FT_FLOW_XON_XOFF = 0x0400;

// FT_Purge mask.
inline constexpr std::uint32_t FT_PURGE_RX = 1;
inline constexpr std::uint32_t FT_PURGE_TX = 2;

// Flags FT_LIST_NUMBER_ONLY: arg1 points to a uint32_t that receives the
// number of devices; arg2 is unused.
// Flags FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER (or _DESCRIPTION): arg1 is
// the device index itself, cast to a pointer; arg2 points to a buffer of
// FT_LIST_TEXT_SIZE chars that receives the text, cut to fit and 0-terminated.
// Other flags give FT_INVALID_PARAMETER; an index beyond the devices gives
// FT_DEVICE_NOT_FOUND.
FT_STATUS FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags);
// Opens device number `deviceNumber` (0 = first) of the list. On success
// *handle is its handle; on failure 0. FT_DEVICE_NOT_FOUND when there is no
// such device, FT_DEVICE_NOT_OPENED when it cannot be opened (it is already
// open, or in use elsewhere).
FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);
// Resets the chip and empties both buffers.
FT_STATUS FT_ResetDevice(FT_HANDLE handle);
// Baud rate = 3 000 000 / divisor (divisor 12: 250 000 baud for DMX).
FT_STATUS FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity);
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon, std::uint8_t xoff);
FT_STATUS FT_ClrRts(FT_HANDLE handle);
FT_STATUS FT_SetBreakOn(FT_HANDLE handle);
FT_STATUS FT_SetBreakOff(FT_HANDLE handle);
// mask: FT_PURGE_RX and/or FT_PURGE_TX.
FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask);
// 1..255 ms: how long the chip holds a short packet before sending it.
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds);
// Read time-out: how long FT_Read waits for the bytes asked (0: no wait, it
// returns what has arrived). Write time-out: how long FT_Write may take
// (0, and until it is set: ftdi::kDefaultWriteTimeoutMs; less inside an
// ftdi::WriteBudget).
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeout, std::uint32_t writeTimeout);
// Writes count bytes; *written is the number the chip took. A write that runs
// out of its time-out is not a failure: it returns FT_OK with *written < count
// (the bytes the chip took before), as a read does. Any other status is one.
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t count, std::uint32_t* written);
// Reads up to count bytes, waiting up to the read time-out for all of them.
// Returns FT_OK with *returned < count when the time-out ran out first.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned);
// Bytes received and not yet read.
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes);

namespace ftdi {

// How long a write (or a control request) may wait for a chip that takes
// nothing (a stalled device) before it fails, unless a write time-out was set:
// long enough for a slow bus (an opening's requests in an emulated machine take
// tens of ms), short enough that a stalled chip fails an opening in half a second.
inline constexpr std::uint32_t kDefaultWriteTimeoutMs = 500;

// For its lifetime, the writes and control requests the calling thread makes
// share one budget: each may wait only for what is left of it (at least 1 ms),
// whatever time-out its handle has. The output tick takes one, so a chip that
// stops taking data costs a frame at most the budget, not one time-out per call.
class WriteBudget {
public:
    explicit WriteBudget(std::chrono::milliseconds total);
    ~WriteBudget();
    WriteBudget(const WriteBudget&) = delete;
    WriteBudget& operator=(const WriteBudget&) = delete;

private:
    std::chrono::steady_clock::time_point previous_;
};

// The time, in ms, a write may wait now on this thread, for a handle whose
// write time-out is `set` (0: the default).
std::uint32_t writeTimeoutNow(std::uint32_t set);

class SimBus;

// Switches every FT_* call to the simulated bus (emptied first) or back to the
// real chips.
void useSimulated(bool on);
bool usingSimulated();
// The simulated bus (ftd2xx_sim.h); exists whether or not it is in use.
SimBus& simBus();

// Selects the simulated bus for its lifetime, then the real chips again.
class ScopedSimulation {
public:
    ScopedSimulation() { useSimulated(true); }
    ~ScopedSimulation() { useSimulated(false); }
    ScopedSimulation(const ScopedSimulation&) = delete;
    ScopedSimulation& operator=(const ScopedSimulation&) = delete;
    SimBus& bus() { return simBus(); }
};

} // namespace ftdi
} // namespace platform
