#pragma once
// What stands behind the FT_* calls: the libftdi chips or the simulated bus.
// Arguments and results are those of the calls in ftd2xx.h.

#include "platform/ftd2xx.h"

namespace platform::ftdi {

class Backend {
public:
    virtual ~Backend() = default;
    virtual FT_STATUS listDevices(void* arg1, void* arg2, std::uint32_t flags) = 0;
    virtual FT_STATUS open(int deviceNumber, FT_HANDLE* handle) = 0;
    virtual FT_STATUS close(FT_HANDLE handle) = 0;
    virtual FT_STATUS resetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS setDivisor(FT_HANDLE handle, std::uint16_t divisor) = 0;
    virtual FT_STATUS setDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                             std::uint8_t parity) = 0;
    virtual FT_STATUS setFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                     std::uint8_t xoff) = 0;
    virtual FT_STATUS clrRts(FT_HANDLE handle) = 0;
    virtual FT_STATUS setBreak(FT_HANDLE handle, bool on) = 0;
    virtual FT_STATUS purge(FT_HANDLE handle, std::uint32_t mask) = 0;
    virtual FT_STATUS setLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) = 0;
    virtual FT_STATUS setTimeouts(FT_HANDLE handle, std::uint32_t readTimeout,
                                  std::uint32_t writeTimeout) = 0;
    virtual FT_STATUS write(FT_HANDLE handle, const void* buffer, std::uint32_t count,
                            std::uint32_t* written) = 0;
    virtual FT_STATUS read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned) = 0;
    virtual FT_STATUS getQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) = 0;
};

// The libftdi backend, created on first use.
Backend& libftdiBackend();
// The simulated bus as a backend.
Backend& simulatedBackend();

} // namespace platform::ftdi
