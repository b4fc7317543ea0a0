/*
 * Routes each FT_ entry point to the libftdi backend or the simulated one, chosen by a
 * process-wide atomic flag that every call reads anew, and bounds write timeouts by a per-thread
 * budget. The functions forward their arguments unchanged; break on and off share one backend call
 * with a flag. WriteBudget objects nest on a thread and writeTimeoutNow reads the innermost end.
 */
#include "platform/ftd2xx.h"

#include "platform/ftd2xx_backend.h"
#include "platform/ftd2xx_sim.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace ftdi {
namespace {
std::atomic<bool> simulated{false};

Backend& current() {
    return simulated ? simulatedBackend() : libftdiBackend();
}
} // namespace

void useSimulated(bool on) {
    // The bus is reset before the flag turns on, so a call that sees the flag finds a fresh bus;
    // turning it off leaves the bus as it was.
    if (on) simBus().reset();
    simulated = on;
}

bool usingSimulated() {
    return simulated;
}

namespace {
// The end of the calling thread's write budget; none when max().
thread_local std::chrono::steady_clock::time_point budgetEnd = std::chrono::steady_clock::time_point::max();
} // namespace

// The end is the earlier of the enclosing budget and now plus total, so an inner budget can
// shorten but never extend; with 30 ms left outside, an inner 500 ms budget still ends in 30 ms.
// The destructor restores the enclosing end.
WriteBudget::WriteBudget(std::chrono::milliseconds total) : previous_(budgetEnd) {
    budgetEnd = std::min(budgetEnd, std::chrono::steady_clock::now() + total);
}

WriteBudget::~WriteBudget() {
    budgetEnd = previous_;
}

std::uint32_t writeTimeoutNow(std::uint32_t set) {
    // A set timeout of 0 means the default.
    const std::uint32_t bound = set == 0 ? kDefaultWriteTimeoutMs : set;
    if (budgetEnd == std::chrono::steady_clock::time_point::max()) return bound;
    // Rounding up and clamping to 1..bound keeps the result above 0 even once the budget has
    // passed; with set 500, 120.3 ms left gives 121, and 800 ms left gives 500.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(budgetEnd - std::chrono::steady_clock::now()).count();
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 1, bound));
}

} // namespace ftdi

using ftdi::current;

FT_STATUS FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags) {
    return current().listDevices(arg1, arg2, flags);
}

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) {
    return current().open(deviceNumber, handle);
}

FT_STATUS FT_Close(FT_HANDLE handle) {
    return current().close(handle);
}

FT_STATUS FT_ResetDevice(FT_HANDLE handle) {
    return current().resetDevice(handle);
}

FT_STATUS FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) {
    return current().setDivisor(handle, divisor);
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) {
    return current().setDataCharacteristics(handle, wordLength, stopBits, parity);
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                            std::uint8_t xoff) {
    return current().setFlowControl(handle, flowControl, xon, xoff);
}

FT_STATUS FT_ClrRts(FT_HANDLE handle) {
    return current().clrRts(handle);
}

FT_STATUS FT_SetBreakOn(FT_HANDLE handle) {
    return current().setBreak(handle, true);
}

FT_STATUS FT_SetBreakOff(FT_HANDLE handle) {
    return current().setBreak(handle, false);
}

FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) {
    return current().purge(handle, mask);
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) {
    return current().setLatencyTimer(handle, milliseconds);
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeout, std::uint32_t writeTimeout) {
    return current().setTimeouts(handle, readTimeout, writeTimeout);
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    return current().write(handle, buffer, count, written);
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned) {
    return current().read(handle, buffer, count, returned);
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) {
    return current().getQueueStatus(handle, rxBytes);
}

} // namespace platform
