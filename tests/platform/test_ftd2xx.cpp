/*
 * Tests a simulated D2XX layer: with a ScopedSimulation in place, the FT_ functions act on devices
 * added to a SimBus rather than on USB, and each call is recorded as text together with the
 * time-out it was given. A device keeps its line settings, the pieces written to it and a receive
 * queue; that queue is filled by pushRx or by a simulated Pro widget, which parses what is written
 * and queues its replies. The tests cover the call log, injected failures (one-shot, counted and
 * permanent), checks on handles and arguments, device listing, the widget's answers, reads split
 * into pieces, write budgets and short writes, plus the real layer refusing unknown handles.
 */
#include "platform/ftd2xx.h"
#include "platform/ftd2xx_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace platform;
using ftdi::SimLine;
using ftdi::SimWidget;
using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

namespace {

class FtdiSim : public ::testing::Test {
protected:
    // Installs the simulation for the duration of the test; bus must be initialised after sim,
    // which the member order guarantees.
    ftdi::ScopedSimulation sim;
    ftdi::SimBus& bus = sim.bus();

    // Reads one widget message the way the D2XX driver does: the 4-byte
    // header, then the announced length and the end byte.
    Bytes readMessage(FT_HANDLE h) {
        // Header bytes 2 and 3 hold the body length, low byte first, and one more byte is read for
        // the end byte. For example, the header 7E 03 05 00 gives 5 + 1 = 6 more bytes, 10 in all.
        Bytes header(4);
        std::uint32_t got = 0;
        EXPECT_EQ(FT_Read(h, header.data(), 4, &got), FT_OK);
        // A short header means nothing more can be read, and the empty result makes the comparison
        // fail plainly.
        if (got != 4) return {};
        const std::uint32_t rest = (header[2] | header[3] << 8) + 1u;
        Bytes body(rest);
        EXPECT_EQ(FT_Read(h, body.data(), rest, &got), FT_OK);
        // The body is trimmed to what actually arrived, so a short read shows up as a short
        // message.
        body.resize(got);
        header.insert(header.end(), body.begin(), body.end());
        return header;
    }
};

std::uint32_t deviceCount() {
    // Seeded with 99 so that a call which leaves the count unset is noticed.
    std::uint32_t n = 99;
    EXPECT_EQ(FT_ListDevices(&n, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    return n;
}

} // namespace

TEST_F(FtdiSim, OpenDmxSequenceIsLoggedAndSetsTheLine) {
    auto& dev = bus.addDevice();
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    EXPECT_NE(h, 0u);
    // The device reports the same handle that FT_Open returned.
    EXPECT_EQ(dev.handle(), h);
    EXPECT_EQ(FT_ResetDevice(h), FT_OK);
    EXPECT_EQ(FT_SetDivisor(h, 12), FT_OK);
    EXPECT_EQ(FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_2, FT_PARITY_NONE), FT_OK);
    EXPECT_EQ(FT_SetFlowControl(h, FT_FLOW_NONE, 0, 0), FT_OK);
    EXPECT_EQ(FT_ClrRts(h), FT_OK);
    EXPECT_EQ(FT_Purge(h, FT_PURGE_TX), FT_OK);
    EXPECT_EQ(FT_Purge(h, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(FT_SetBreakOn(h), FT_OK);
    // The break is visible in the line state while it is on.
    EXPECT_TRUE(dev.line().breakOn);
    EXPECT_EQ(FT_SetBreakOff(h), FT_OK);
    const std::uint8_t startCode = 0;
    const Bytes frame(64, 0x20);
    std::uint32_t written = 0;
    EXPECT_EQ(FT_Write(h, &startCode, 1, &written), FT_OK);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(FT_Write(h, frame.data(), 64, &written), FT_OK);
    EXPECT_EQ(written, 64u);
    EXPECT_EQ(FT_Close(h), FT_OK);

    // The log records each call with its arguments in call order; FT_Write is logged by its
    // length, not by its bytes.
    EXPECT_EQ(dev.callTexts(), (Texts{"FT_Open(0)", "FT_ResetDevice()", "FT_SetDivisor(12)",
                                      "FT_SetDataCharacteristics(8, 2, 0)", "FT_SetFlowControl(0, 0, 0)",
                                      "FT_ClrRts()", "FT_Purge(2)", "FT_Purge(1)", "FT_SetBreakOn()",
                                      "FT_SetBreakOff()", "FT_Write(1)", "FT_Write(64)", "FT_Close()"}));
    const SimLine& line = dev.line();
    EXPECT_EQ(line.divisor, 12);
    EXPECT_EQ(line.stopBits, FT_STOP_BITS_2);
    EXPECT_FALSE(line.rts);
    EXPECT_FALSE(line.breakOn);
    EXPECT_FALSE(dev.isOpen());
    // Each write is kept as a separate piece, so the start code and the frame stay apart.
    EXPECT_EQ(dev.writes(), (std::vector<Bytes>{Bytes{0}, frame}));
}

TEST_F(FtdiSim, InjectedFailureHitsOnlyThatCallAndChangesNothing) {
    auto& dev = bus.addDevice();
    // Without a count a failure hits only once; a count of 2 fails the next two writes.
    dev.failCall("FT_SetDivisor", FT_IO_ERROR);
    dev.failCall("FT_Write", FT_FAILED_TO_WRITE_DEVICE, 2);
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    EXPECT_EQ(FT_SetDivisor(h, 12), FT_IO_ERROR);
    // The failing call leaves the divisor at its initial 0.
    EXPECT_EQ(dev.line().divisor, 0);
    EXPECT_EQ(FT_SetDivisor(h, 12), FT_OK); // one-shot
    EXPECT_EQ(dev.line().divisor, 12);

    const std::uint8_t b = 7;
    std::uint32_t written = 99;
    EXPECT_EQ(FT_Write(h, &b, 1, &written), FT_FAILED_TO_WRITE_DEVICE);
    // A failed write reports 0 written, overwriting the caller's 99.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(FT_Write(h, &b, 1, &written), FT_FAILED_TO_WRITE_DEVICE);
    EXPECT_EQ(FT_Write(h, &b, 1, &written), FT_OK);
    // Only the write that succeeded is stored.
    EXPECT_EQ(dev.writes(), std::vector<Bytes>{Bytes{7}});

    // A failed close leaves the device held.
    dev.failCall("FT_Close", FT_IO_ERROR);
    EXPECT_EQ(FT_Close(h), FT_IO_ERROR);
    EXPECT_TRUE(dev.isOpen());
    EXPECT_EQ(FT_Close(h), FT_OK);

    // Every call until cleared.
    dev.failCall("FT_Open", FT_DEVICE_NOT_OPENED, -1);
    for (int i = 0; i < 3; ++i) {
        FT_HANDLE again = 123;
        EXPECT_EQ(FT_Open(0, &again), FT_DEVICE_NOT_OPENED);
        // A failed open sets the handle to 0, overwriting 123.
        EXPECT_EQ(again, 0u);
    }
    dev.clearFailures();
    EXPECT_EQ(FT_Open(0, &h), FT_OK);
}

TEST_F(FtdiSim, HandlesAndDeviceNumbersAreChecked) {
    auto& dev = bus.addDevice();
    FT_HANDLE h = 0;
    FT_HANDLE other = 55;
    // Only device 0 exists, so index 1 is not found and the handle is zeroed.
    EXPECT_EQ(FT_Open(1, &other), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(other, 0u);
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    // A device that is already open cannot be opened again until it has been closed.
    EXPECT_EQ(FT_Open(0, &other), FT_DEVICE_NOT_OPENED); // already held
    EXPECT_EQ(FT_Close(h), FT_OK);
    // A closed handle stays invalid afterwards, and so does 0.
    EXPECT_EQ(FT_Close(h), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_ResetDevice(0), FT_INVALID_HANDLE);
    std::uint32_t n = 0;
    EXPECT_EQ(FT_GetQueueStatus(h, &n), FT_INVALID_HANDLE);
    // A new open gets a new handle; the old one stays dead.
    FT_HANDLE h2 = 0;
    ASSERT_EQ(FT_Open(0, &h2), FT_OK);
    // Handles are not reused, so a stale handle cannot reach the reopened device.
    EXPECT_NE(h2, h);
    EXPECT_EQ(FT_SetLatencyTimer(h, 1), FT_INVALID_HANDLE);
    EXPECT_EQ(dev.openCount(), 2);
    // Bad arguments.
    EXPECT_EQ(FT_SetDataCharacteristics(h2, 9, 0, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_SetFlowControl(h2, 0x0300, 0, 0), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_SetLatencyTimer(h2, 0), FT_INVALID_PARAMETER);
}

TEST_F(FtdiSim, ListDevicesCountsAndNamesByIndex) {
    EXPECT_EQ(deviceCount(), 0u);
    bus.addDevice("A6XYZ", "FT232R USB UART");
    bus.addProWidget(0x00ABCDEF);
    EXPECT_EQ(deviceCount(), 2u);

    char text[FT_LIST_TEXT_SIZE] = {};
    // With FT_LIST_BY_INDEX, the first argument carries the index itself cast to a pointer, not an
    // address.
    EXPECT_EQ(FT_ListDevices(reinterpret_cast<void*>(std::uintptr_t{0}), text,
                             FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_OK);
    EXPECT_STREQ(text, "A6XYZ");
    EXPECT_EQ(FT_ListDevices(reinterpret_cast<void*>(std::uintptr_t{1}), text,
                             FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
              FT_OK);
    // The Pro widget reports its own description, not one given by the test.
    EXPECT_STREQ(text, "DMX USB PRO");
    EXPECT_EQ(FT_ListDevices(reinterpret_cast<void*>(std::uintptr_t{2}), text,
                             FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_DEVICE_NOT_FOUND);
    // An unknown flags value is refused.
    EXPECT_EQ(FT_ListDevices(nullptr, nullptr, 0x12), FT_INVALID_PARAMETER);

    // A bus failure hits only the next FT_ListDevices; the deviceCount call right after it
    // succeeds.
    bus.failCall("FT_ListDevices", FT_IO_ERROR);
    std::uint32_t n = 0;
    EXPECT_EQ(FT_ListDevices(&n, nullptr, FT_LIST_NUMBER_ONLY), FT_IO_ERROR);
    EXPECT_EQ(deviceCount(), 2u);
    EXPECT_EQ(bus.calls().back().text(), "FT_ListDevices(0x80000000)");
}

TEST_F(FtdiSim, ProWidgetAnswersParameterAndSerialRequests) {
    auto& dev = bus.addProWidget(0x12345678);
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    // Sets a read time-out of 40 ms and a write time-out of 0.
    ASSERT_EQ(FT_SetTimeouts(h, 40, 0), FT_OK);
    std::uint32_t queued = 99;
    EXPECT_EQ(FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);

    const Bytes request = pro::parametersRequest(0);
    std::uint32_t written = 0;
    ASSERT_EQ(FT_Write(h, request.data(), static_cast<std::uint32_t>(request.size()), &written), FT_OK);
    EXPECT_EQ(FT_GetQueueStatus(h, &queued), FT_OK);
    // The reply is queued as soon as the request is written: 4 header bytes, 5 body bytes and the
    // end byte make 10.
    EXPECT_EQ(queued, 10u);
    EXPECT_EQ(readMessage(h), (Bytes{0x7E, 0x03, 0x05, 0x00, 44, 1, 9, 1, 40, 0xE7}));

    // With user configuration: the reply holds the bytes asked for.
    const Bytes big = pro::parametersRequest(508);
    ASSERT_EQ(FT_Write(h, big.data(), static_cast<std::uint32_t>(big.size()), &written), FT_OK);
    // That is 4 header bytes, the 5 fixed parameter bytes, the 508 requested and the end byte.
    EXPECT_EQ(readMessage(h).size(), 4u + 5 + 508 + 1);

    const Bytes serial = pro::serialNumberRequest();
    ASSERT_EQ(FT_Write(h, serial.data(), static_cast<std::uint32_t>(serial.size()), &written), FT_OK);
    // The serial number comes low byte first, so 0x12345678 is sent as 78 56 34 12.
    EXPECT_EQ(readMessage(h), (Bytes{0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7}));

    // Settings and output are taken silently; a message split across writes still counts.
    const Bytes set = pro::setParameters(20, 5, 30);
    const Bytes out = pro::encode(pro::LABEL_DMX_OUT, Bytes(513, 0x11));
    ASSERT_EQ(FT_Write(h, set.data(), static_cast<std::uint32_t>(set.size()), &written), FT_OK);
    // The DMX message is written in two pieces, with the first cut at byte 100, in the middle of
    // its body.
    ASSERT_EQ(FT_Write(h, out.data(), 100, &written), FT_OK);
    ASSERT_EQ(FT_Write(h, out.data() + 100, static_cast<std::uint32_t>(out.size() - 100), &written), FT_OK);
    SimWidget& w = *dev.widget();
    EXPECT_EQ(w.breakTime, 20);
    EXPECT_EQ(w.mabTime, 5);
    EXPECT_EQ(w.fps, 30);
    EXPECT_EQ(w.dmxOut, Bytes(513, 0x11));
    EXPECT_EQ(dev.rxPending(), 0u);
    // Five messages in all: the two parameter requests, the serial request, the settings and the
    // output.
    EXPECT_EQ(w.received.size(), 5u);

    // A silent widget takes the request and sends nothing.
    w.answering = false;
    ASSERT_EQ(FT_Write(h, request.data(), static_cast<std::uint32_t>(request.size()), &written), FT_OK);
    EXPECT_EQ(FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);
}

TEST_F(FtdiSim, ReceivedBytesArriveInTheirPieces) {
    auto& dev = bus.addDevice();
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    // Header and half the body, then the rest of the body with the next message behind it.
    dev.pushRx(Bytes{0x7E, 0x03, 0x05, 0x00, 44, 1});
    dev.pushRx(Bytes{9, 1, 40, 0xE7, 0x7E, 0x0A});

    Bytes buf(16);
    std::uint32_t got = 0;
    std::uint32_t queued = 0;
    EXPECT_EQ(FT_GetQueueStatus(h, &queued), FT_OK);
    // Only the first piece counts as queued, because the second becomes available only after the
    // first has been read.
    EXPECT_EQ(queued, 6u);
    ASSERT_EQ(FT_Read(h, buf.data(), 4, &got), FT_OK);
    EXPECT_EQ(got, 4u);
    ASSERT_EQ(FT_Read(h, buf.data(), 6, &got), FT_OK);
    EXPECT_EQ(got, 2u); // the rest of this piece only: the next comes "after the time-out"
    ASSERT_EQ(FT_Read(h, buf.data(), 6, &got), FT_OK);
    EXPECT_EQ(got, 6u); // the second piece overshoots what was missing
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 6), (Bytes{9, 1, 40, 0xE7, 0x7E, 0x0A}));
    ASSERT_EQ(FT_Read(h, buf.data(), 6, &got), FT_OK);
    EXPECT_EQ(got, 0u); // timed out

    dev.pushRx(Bytes{1, 2, 3});
    // Purging RX drops bytes that were pushed but not yet read.
    EXPECT_EQ(FT_Purge(h, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(dev.rxPending(), 0u);
}

TEST(FtdiReal, UnknownHandlesFailWithoutTouchingUsb) {
    // Switches to the real path; none of the handles below came from an open, so each call is
    // expected to fail on the handle check alone.
    ftdi::useSimulated(false);
    std::uint8_t b = 0;
    std::uint32_t n = 7;
    EXPECT_EQ(FT_Write(424242, &b, 1, &n), FT_INVALID_HANDLE);
    // A refused write still sets the written count to 0.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(FT_Read(424242, &b, 1, &n), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_GetQueueStatus(0, &n), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Close(0), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_SetBreakOn(424242), FT_INVALID_HANDLE);
}

// The time-out each call is given (what libftdi bounds its transfer by): the
// handle's write time-out outside a budget, the default until one is set;
// inside a budget, what is left of it, shared by every call the thread makes
// and at least 1 ms. An inner budget never lengthens the outer one.
TEST_F(FtdiSim, AWriteBudgetBoundsEveryCallByWhatIsLeftOfIt) {
    auto& dev = bus.addDevice();
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    const std::uint8_t byte = 0;
    std::uint32_t written = 0;
    // Reads the time-out recorded with the most recent call.
    const auto given = [&] { return bus.calls().back().timeoutMs; };

    FT_Write(h, &byte, 1, &written);
    // No time-out has been set yet, so the default applies.
    EXPECT_EQ(given(), ftdi::kDefaultWriteTimeoutMs);
    FT_SetTimeouts(h, 40, 200);
    FT_Write(h, &byte, 1, &written);
    EXPECT_EQ(given(), 200u);
    {
        // Calls inside this scope get what is left of the 30 ms, never the handle's 200 ms.
        const ftdi::WriteBudget budget(std::chrono::milliseconds(30));
        FT_SetBreakOn(h);
        EXPECT_GE(given(), 1u);
        EXPECT_LE(given(), 30u);
        // Once this 35 ms call has used up the 30 ms, later calls get the 1 ms floor.
        bus.setCallTime("FT_SetBreakOff", 35); // outlasts the whole budget
        FT_SetBreakOff(h);
        FT_Write(h, &byte, 1, &written);
        EXPECT_EQ(given(), 1u);
        {
            const ftdi::WriteBudget inner(std::chrono::milliseconds(1000));
            // The inner 1000 ms budget cannot raise the 1 ms that the outer budget leaves.
            FT_Write(h, &byte, 1, &written);
            EXPECT_EQ(given(), 1u);
        }
    }
    // Outside every budget, the handle's 200 ms applies again.
    FT_Write(h, &byte, 1, &written);
    EXPECT_EQ(given(), 200u);
}

// A chip that runs out of the write's time is not failed: the write reports
// what it took, and the caller decides about the rest.
TEST_F(FtdiSim, AWriteThatRunsOutOfTimeReportsWhatTheChipTook) {
    auto& dev = bus.addDevice();
    FT_HANDLE h = 0;
    ASSERT_EQ(FT_Open(0, &h), FT_OK);
    const Bytes message = {1, 2, 3, 4, 5, 6};
    std::uint32_t written = 99;

    // The first write below is cut after 4 bytes, yet it still returns FT_OK.
    dev.cutWrites(4);
    EXPECT_EQ(FT_Write(h, message.data(), 6, &written), FT_OK);
    EXPECT_EQ(written, 4u);
    // A stalled chip takes nothing; under a 5 ms budget the write returns FT_OK with 0 written
    // instead of waiting.
    dev.setStalled(true);
    {
        const ftdi::WriteBudget budget(std::chrono::milliseconds(5));
        EXPECT_EQ(FT_Write(h, message.data(), 6, &written), FT_OK);
    }
    EXPECT_EQ(written, 0u);
    dev.setStalled(false);
    EXPECT_EQ(FT_Write(h, message.data(), 6, &written), FT_OK);
    EXPECT_EQ(written, 6u);
    // written() joins every byte the chip took: 4 from the cut write, none from the stalled one
    // and all 6 from the last.
    EXPECT_EQ(dev.written(), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 5, 6}));
}
