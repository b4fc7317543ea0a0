// The Open DMX USB driver on a simulated FTDI chip: its opening, each failed
// step, the bytes of a tick and how write failures are reported.

#include "output/opendmx.h"
#include "platform/ftd2xx_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/messageboxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::MsgButtons;
using platform::MsgIcon;
using Texts = std::vector<std::string>;

namespace {

struct OpenDmxCable : ::testing::Test {
    platform::SimulatedServices sim;
    platform::ftdi::ScopedSimulation ftdi;
    platform::ftdi::SimDevice& dev = ftdi.bus().addDevice();

    ~OpenDmxCable() override {
        // The module outlives the test: leave it closed for the next one.
        OpenDmxClose();
    }

    void openCleanly() {
        OpenDmxOpen();
        ASSERT_TRUE(OpenDmxIsOpen);
        ftdi.bus().clearCalls();
        sim.messageBoxes().clear();
    }
};

const Texts configCalls = {
    "FT_Open(0)",
    "FT_ResetDevice()",
    "FT_SetDivisor(12)",
    "FT_SetDataCharacteristics(8, 2, 0)",
    "FT_SetFlowControl(0, 0, 0)",
    "FT_ClrRts()",
    "FT_Purge(2)",
    "FT_Purge(1)",
};

} // namespace

TEST_F(OpenDmxCable, OpensWithItsLineSettingsAndSaysSo) {
    OpenDmxOpen();

    EXPECT_TRUE(OpenDmxIsOpen);
    EXPECT_EQ(dev.callTexts(), configCalls);
    EXPECT_EQ(dev.line().divisor, 12);
    EXPECT_FALSE(dev.line().rts);
    EXPECT_EQ(OpenDmxStartCode, 0);
    std::array<std::uint8_t, 64> blanks;
    blanks.fill(0x20);
    EXPECT_EQ(OpenDmxFrame, blanks);
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const auto& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.text, "Enttec Open DMX USB ok!");
    EXPECT_EQ(box.buttons, MsgButtons::OKOnly);
    EXPECT_EQ(box.icon, MsgIcon::None);
    EXPECT_EQ(box.title, "Lumivor");
}

TEST_F(OpenDmxCable, EachFailedStepIsNamedAndReleasesTheCable) {
    const struct {
        const char* function;
        std::size_t callsBefore; // configuration calls that ran, the failing one included
        const char* message;
    } cases[] = {
        {"FT_Open", 1, "Failed to open Open DMX Usb"},
        {"FT_ResetDevice", 2, "Failed To Reset Device!"},
        {"FT_SetDivisor", 3, "Failed To Set Baud Rate!"},
        {"FT_SetDataCharacteristics", 4, "Failed To Set Data Characteristics!"},
        {"FT_SetFlowControl", 5, "Failed to set flow control!"},
        {"FT_ClrRts", 6, "Failed to set RS485 to send!"},
        {"FT_Purge", 7, "Failed to purge TX buffer!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        ftdi.bus().clearCalls();
        sim.messageBoxes().clear();
        dev.failCall(c.function, platform::FT_IO_ERROR);

        OpenDmxOpen();

        EXPECT_FALSE(OpenDmxIsOpen);
        EXPECT_FALSE(dev.isOpen());
        Texts expected(configCalls.begin(), configCalls.begin() + static_cast<long>(c.callsBefore));
        if (c.callsBefore > 1) expected.push_back("FT_Close()");
        EXPECT_EQ(dev.callTexts(), expected);
        EXPECT_EQ(boxTexts(sim), QStringList{c.message});
    }
}

TEST_F(OpenDmxCable, ClosingAClosedCableDoesNothingAndAFailedCloseStillCloses) {
    OpenDmxClose();
    EXPECT_TRUE(ftdi.bus().calls().empty());
    EXPECT_TRUE(sim.messageBoxes().shown().empty());

    openCleanly();
    dev.failCall("FT_Close", platform::FT_IO_ERROR);
    OpenDmxClose();
    EXPECT_FALSE(OpenDmxIsOpen);
    EXPECT_EQ(dev.callTexts(), Texts{"FT_Close()"});
    EXPECT_EQ(boxTexts(sim), QStringList{"Close Failed"});
}

TEST_F(OpenDmxCable, AfterAFailedStepASecondOpeningSucceeds) {
    dev.failCall("FT_SetDivisor", platform::FT_IO_ERROR);
    OpenDmxOpen();
    ASSERT_FALSE(OpenDmxIsOpen);
    OpenDmxOpen();
    EXPECT_TRUE(OpenDmxIsOpen);
    EXPECT_EQ(dev.openCount(), 2);
}

TEST_F(OpenDmxCable, ATickSendsBreakStartCodeAndChannelsOneToSixtyFour) {
    openCleanly();
    Array1<std::uint8_t, OutputSlots> levels{};
    for (int i = 0; i <= OutputSlots; ++i)
        levels[i] = static_cast<std::uint8_t>(i * 3 + 1);

    OpenDmxLoadFrame(levels);
    SendOpenDmxFrame();

    EXPECT_EQ(dev.callTexts(), (Texts{"FT_SetBreakOn()", "FT_SetBreakOff()", "FT_Write(1)", "FT_Write(64)"}));
    ASSERT_EQ(dev.writes().size(), 2u);
    EXPECT_EQ(dev.writes()[0], pro::Bytes{0});
    pro::Bytes channels(levels.begin() + 1, levels.begin() + 65);
    EXPECT_EQ(dev.writes()[1], channels);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

TEST_F(OpenDmxCable, NothingIsSentWhileClosed) {
    SendOpenDmxFrame();
    EXPECT_TRUE(ftdi.bus().calls().empty());
}

TEST_F(OpenDmxCable, WriteFailuresAreReportedOnceUntilTheWriteWorksAgain) {
    openCleanly();
    dev.failCall("FT_Write", platform::FT_IO_ERROR, 1); // the start code of the first tick
    SendOpenDmxFrame();
    // The channel bytes are still written after a failed start code.
    EXPECT_EQ(dev.writes().size(), 1u);
    EXPECT_EQ(boxTexts(sim), QStringList{"Write Start Code Failed!"});

    // A pulled cable: every write of the next ticks fails, reported once each.
    dev.failCall("FT_Write", platform::FT_IO_ERROR, -1);
    for (int tick = 0; tick < 5; ++tick) {
        sim.clock().advance(50);
        SendOpenDmxFrame();
    }
    EXPECT_EQ(boxTexts(sim), (QStringList{"Write Start Code Failed!", "Write DMX Failed!"}));

    // Plugged in again: the next failure is news once more.
    dev.clearFailures();
    sim.clock().advance(50);
    SendOpenDmxFrame();
    dev.failCall("FT_Write", platform::FT_IO_ERROR, -1);
    sim.clock().advance(50);
    SendOpenDmxFrame();
    EXPECT_EQ(boxTexts(sim), (QStringList{"Write Start Code Failed!", "Write DMX Failed!",
                                          "Write Start Code Failed!", "Write DMX Failed!"}));
}

TEST_F(OpenDmxCable, ABreakNeverStartsBeforeThePreviousPacketLeftTheLine) {
    openCleanly();
    // Ticks every millisecond: a packet needs about three.
    std::vector<double> breaks;
    for (int ms = 0; ms < 12; ++ms) {
        const std::size_t before = dev.calls().size();
        SendOpenDmxFrame();
        if (dev.calls().size() > before) breaks.push_back(sim.clock().now());
        sim.clock().advance(1);
    }
    ASSERT_GE(breaks.size(), 3u);
    for (std::size_t i = 1; i < breaks.size(); ++i)
        EXPECT_GE(breaks[i] - breaks[i - 1], OpenDmxPacketMs);
    EXPECT_EQ(breaks.size(), 4u); // at 0, 3, 6 and 9 ms
}

// A write that runs out of its time (a slow USB path) is a late packet, not a
// failure: slot bytes without their start code would be read one channel off,
// so the rest of that packet is dropped and the next break starts a whole one.
TEST_F(OpenDmxCable, ALateWriteDropsTheRestOfItsPacketAndReportsNothing) {
    struct Case {
        const char* name;
        std::size_t takes; // of each of the next two writes
        Texts lateTick;
        std::vector<pro::Bytes> taken;
    };
    const Case cases[] = {
        {"start code late", 0, {"FT_SetBreakOn()", "FT_SetBreakOff()", "FT_Write(1)"}, {}},
        {"channels late after 20 bytes",
         20,
         {"FT_SetBreakOn()", "FT_SetBreakOff()", "FT_Write(1)", "FT_Write(64)"},
         {pro::Bytes{0}, pro::Bytes(20, 7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCleanly();
        Array1<std::uint8_t, OutputSlots> levels{};
        levels.fill(7);
        OpenDmxLoadFrame(levels);
        dev.clearWrites();
        dev.cutWrites(c.takes, 2);
        sim.clock().advance(40);
        SendOpenDmxFrame();
        EXPECT_EQ(dev.callTexts(), c.lateTick);
        EXPECT_EQ(dev.writes(), c.taken);

        dev.cutWrites(0, 0);
        dev.clearWrites();
        ftdi.bus().clearCalls();
        sim.clock().advance(40);
        SendOpenDmxFrame();
        EXPECT_EQ(dev.callTexts(),
                  (Texts{"FT_SetBreakOn()", "FT_SetBreakOff()", "FT_Write(1)", "FT_Write(64)"}));
        EXPECT_EQ(dev.writes(), (std::vector<pro::Bytes>{pro::Bytes{0}, pro::Bytes(64, 7)}));
        EXPECT_TRUE(OpenDmxIsOpen);
        EXPECT_TRUE(boxTexts(sim).empty());
        OpenDmxClose();
    }
}

// A slow cable is never reported; one that has taken no whole packet for a
// second is stalled: the box of the write that does not go, once, until a
// whole packet went again.
TEST_F(OpenDmxCable, OnlyACableThatTakesNoWholePacketForASecondIsReported) {
    struct Case {
        const char* name;
        std::size_t takes; // of every write while stalled
        QString box;
    };
    const Case cases[] = {
        {"takes nothing", 0, "Write Start Code Failed!"},
        {"takes only the start code and 20 channels", 20, "Write DMX Failed!"},
    };
    const auto tick = [&](int times) {
        for (int n = 0; n < times; ++n) {
            sim.clock().advance(40);
            SendOpenDmxFrame();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCleanly();
        // Slow: every other packet late, for five seconds.
        for (int n = 0; n < 60; ++n) {
            dev.cutWrites(c.takes, -1);
            tick(1);
            dev.cutWrites(0, 0);
            tick(1);
        }
        EXPECT_TRUE(boxTexts(sim).empty());

        dev.cutWrites(c.takes, -1);
        tick(25); // late packets from 0 to 960 ms
        EXPECT_TRUE(boxTexts(sim).empty());
        tick(1); // 1000 ms
        EXPECT_EQ(boxTexts(sim), QStringList{c.box});
        tick(50);
        EXPECT_EQ(boxTexts(sim), QStringList{c.box});
        EXPECT_TRUE(OpenDmxIsOpen);

        // A whole packet, then the cable stalls again: news once more, a second later.
        dev.cutWrites(0, 0);
        tick(1);
        dev.cutWrites(c.takes, -1);
        tick(25);
        EXPECT_EQ(boxTexts(sim), QStringList{c.box});
        tick(1);
        EXPECT_EQ(boxTexts(sim), (QStringList{c.box, c.box}));
        dev.cutWrites(0, 0);
        OpenDmxClose();
    }
}
