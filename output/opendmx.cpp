#include "output/opendmx.h"

#include "output/devicelock.h"
#include "output/stallwatch.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/services.h"

#include <QString>

#include <limits>

using namespace platform;

bool OpenDmxIsOpen = false;
FT_HANDLE OpenDmxHandle = 0;
std::uint8_t OpenDmxStartCode = 0;
std::array<std::uint8_t, 64> OpenDmxFrame{};
std::uint32_t OpenDmxBytesWritten = 0;

namespace {

// When the last packet was handed to the chip, on the services' clock.
double lastPacketAt = -std::numeric_limits<double>::infinity();
// A write that fails at every tick (a cable pulled out) is reported once,
// until the same write succeeds again or the cable is reopened.
bool startCodeFailureShown = false;
bool frameFailureShown = false;
// Late packets (a write that ran out of the tick's time) are reported only
// once the cable has taken no whole packet for a second.
output::StallWatch stall;

enum class Sent { Whole, Late, Failed };

void show(const char* text) {
    MsgBox(QString::fromLatin1(text));
}

// Releases the handle; a failed release is reported (unless quiet) and still
// counts as closed.
void releaseCable(bool quiet = false) {
    if (FT_Close(OpenDmxHandle) != FT_OK && !quiet) show("Close Failed");
    OpenDmxHandle = 0;
    OpenDmxIsOpen = false;
}

// The configuration after FT_Open, in order, each with the text of its failure.
struct ConfigStep {
    FT_STATUS (*call)(FT_HANDLE);
    const char* failure;
};
const ConfigStep configSteps[] = {
    {[](FT_HANDLE h) { return FT_ResetDevice(h); }, "Failed To Reset Device!"},
    {[](FT_HANDLE h) { return FT_SetDivisor(h, 12); }, "Failed To Set Baud Rate!"}, // 250 000 baud
    {[](FT_HANDLE h) { return FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_2, FT_PARITY_NONE); },
     "Failed To Set Data Characteristics!"},
    {[](FT_HANDLE h) { return FT_SetFlowControl(h, FT_FLOW_NONE, 0, 0); }, "Failed to set flow control!"},
    {[](FT_HANDLE h) { return FT_ClrRts(h); }, "Failed to set RS485 to send!"},
    {[](FT_HANDLE h) { return FT_Purge(h, FT_PURGE_TX); }, "Failed to purge TX buffer!"},
    {[](FT_HANDLE h) { return FT_Purge(h, FT_PURGE_RX); }, "Failed to purge RX buffer!"},
};

// One write of a packet; a failure, or a late write of a stalled cable, is
// reported once until the same write goes out whole again.
Sent sendPart(const std::uint8_t* bytes, std::uint32_t count, bool& failureShown, const char* failure) {
    const FT_STATUS status = FT_Write(OpenDmxHandle, bytes, count, &OpenDmxBytesWritten);
    if (status == FT_OK && OpenDmxBytesWritten >= count) {
        failureShown = false;
        return Sent::Whole;
    }
    const Sent result = status == FT_OK ? Sent::Late : Sent::Failed;
    const bool report = result == Sent::Failed || stall.cut(services().clock().now());
    if (report && !failureShown) {
        failureShown = true;
        show(failure);
    }
    return result;
}

} // namespace

void OpenDmxOpen() {
    output::DeviceLock::Hold cable;
    OpenDmxIsOpen = false;
    if (FT_Open(0, &OpenDmxHandle) != FT_OK) {
        OpenDmxHandle = 0;
        show("Failed to open Open DMX Usb");
        return;
    }
    for (const ConfigStep& step : configSteps) {
        if (step.call(OpenDmxHandle) != FT_OK) {
            show(step.failure);
            releaseCable();
            return;
        }
    }
    OpenDmxFrame.fill(0x20);
    OpenDmxBytesWritten = 0;
    OpenDmxStartCode = 0;
    lastPacketAt = -std::numeric_limits<double>::infinity();
    startCodeFailureShown = false;
    frameFailureShown = false;
    stall = {};
    OpenDmxIsOpen = true;
    show("Enttec Open DMX USB ok!");
}

void OpenDmxClose() {
    output::DeviceLock::Hold cable;
    if (OpenDmxIsOpen) releaseCable();
}

void OpenDmxRelease() {
    if (OpenDmxIsOpen) releaseCable(true);
}

void OpenDmxLoadFrame(const Array1<std::uint8_t, OutputSlots>& levels) {
    for (std::size_t k = 1; k <= OpenDmxFrame.size(); ++k)
        OpenDmxFrame[k - 1] = levels[k];
}

void SendOpenDmxFrame() {
    output::DeviceLock::Hold cable;
    if (!OpenDmxIsOpen) return;
    // A break started while the previous packet is still on the line would cut
    // it short, so at refresh periods below the packet time some ticks send nothing.
    const double now = services().clock().now();
    if (now - lastPacketAt < OpenDmxPacketMs) return;

    FT_SetBreakOn(OpenDmxHandle);
    FT_SetBreakOff(OpenDmxHandle);

    const Sent start = sendPart(&OpenDmxStartCode, 1, startCodeFailureShown, "Write Start Code Failed!");
    // The box above runs the message loop; a handler run by it may have closed the cable.
    if (!OpenDmxIsOpen) return;
    // Slots without their start code would be read one channel off: the rest
    // of a late packet is dropped, and the next break starts a whole one.
    if (start != Sent::Late) {
        const Sent channels = sendPart(OpenDmxFrame.data(), static_cast<std::uint32_t>(OpenDmxFrame.size()),
                                       frameFailureShown, "Write DMX Failed!");
        if (start == Sent::Whole && channels == Sent::Whole) stall.whole();
    }
    lastPacketAt = services().clock().now();
}
