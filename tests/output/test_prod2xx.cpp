// The DMX USB Pro driver over D2XX on a simulated FTDI bus whose device
// answers like a widget: the opening and its check, the retry, the output
// messages byte for byte, reading, dispatching and flashing.

#include "output/prod2xx.h"
#include "platform/ftd2xx_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/messageboxes.h"

#include <QFile>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using pro::Bytes;
using Texts = std::vector<std::string>;
using Boxes = QStringList;

namespace {

struct ProD2xx : ::testing::Test {
    platform::SimulatedServices sim;
    platform::ftdi::ScopedSimulation ftdi;

    // A widget opened and checked, with its log and boxes emptied.
    platform::ftdi::SimDevice& openWidget(DMXUSBPRO_Driver& driver) {
        auto& dev = ftdi.bus().addProWidget();
        EXPECT_TRUE(driver.InitPro(0, 6, false));
        ftdi.bus().clearCalls();
        dev.clearWrites();
        sim.messageBoxes().clear();
        return dev;
    }
    // The pieces arrive from the device 10 ms into the next opening, after its purges.
    void answerWith(platform::ftdi::SimDevice& dev, std::vector<Bytes> pieces) {
        feeder = std::make_unique<platform::HiResTimer>("feeder");
        QObject::connect(feeder.get(), &platform::HiResTimer::Timer, [this, &dev, pieces] {
            feeder->setEnabled(false);
            for (const auto& p : pieces)
                dev.pushRx(p);
        });
        feeder->setInterval(10);
    }
    std::unique_ptr<platform::HiResTimer> feeder;
};

Bytes outputMessage(const Bytes& data513) {
    Bytes m(4 + data513.size() + 1);
    m[0] = 0x7E;
    m[1] = 0x06;
    m[2] = 0x01; // 513, low byte first
    m[3] = 0x02;
    std::copy(data513.begin(), data513.end(), m.begin() + 4);
    m.back() = 0xE7;
    return m;
}

const Texts openingCalls = {
    "FT_ListDevices(0x80000000)",
    "FT_Open(0)",
    "FT_Purge(1)",
    "FT_Purge(2)",
    "FT_SetLatencyTimer(1)",
    "FT_SetTimeouts(40, 0)",
    "FT_Write(7)",
    "FT_GetQueueStatus()",
    "FT_Read(4)",
    "FT_Read(6)",
    "FT_SetTimeouts(40, 0)",
    "FT_Write(518)",
};

} // namespace

TEST_F(ProD2xx, OpensChecksTheWidgetAndSendsAZeroFrame) {
    auto& dev = ftdi.bus().addProWidget();
    dev.widget()->fps = 33;
    DMXUSBPRO_Driver driver;

    EXPECT_TRUE(driver.InitPro(0, 6, false));

    EXPECT_TRUE(driver.IsOpen());
    EXPECT_EQ(ftdi.bus().callTexts(), openingCalls);
    ASSERT_EQ(dev.writes().size(), 2u);
    EXPECT_EQ(dev.writes()[0], (Bytes{0x7E, 0x03, 0x02, 0x00, 0x00, 0x00, 0xE7}));
    EXPECT_EQ(dev.writes()[1], outputMessage(Bytes(513, 0)));
    EXPECT_EQ(driver.Get_FirmwareVersion(), "1.44");
    EXPECT_EQ(driver.Get_FPS(), 33);
    EXPECT_EQ(driver.Get_BreakTime(), 9);
    EXPECT_EQ(driver.Get_MABTime(), 1);
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    // The settle times passed on the console's clock, not in real time.
    EXPECT_GE(sim.clock().now(), 130.0);
}

TEST_F(ProD2xx, LeavePortOpenSkipsTheCheckAndIsReadyForOutput) {
    auto& dev = ftdi.bus().addProWidget();
    DMXUSBPRO_Driver driver;

    EXPECT_TRUE(driver.InitPro(0, 7, true));

    EXPECT_TRUE(driver.IsOpen());
    EXPECT_EQ(ftdi.bus().callTexts(), Texts(openingCalls.begin(), openingCalls.begin() + 6));
    std::array<std::uint8_t, 65> levels{};
    levels[1] = 1;
    driver.Set_DMX_OUT(levels);
    ASSERT_EQ(dev.writes().size(), 1u);
    EXPECT_EQ((Bytes(dev.writes()[0].begin(), dev.writes()[0].begin() + 6)),
              (Bytes{0x7E, 0x07, 0x01, 0x02, 0x00, 0x01}));
}

TEST_F(ProD2xx, SetDmxOutSendsSlotsOneToSixtyFourOfTheBuffer) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    std::array<std::uint8_t, 258> levels{};
    levels.fill(0x11);
    levels[0] = 0x99; // element 0 is not a channel
    levels[1] = 255;

    driver.Set_DMX_OUT(levels);

    Bytes frame(513, 0);
    for (int i = 1; i <= 64; ++i)
        frame[i] = levels[i];
    ASSERT_EQ(dev.writes().size(), 1u);
    EXPECT_EQ(dev.writes()[0].size(), 518u);
    EXPECT_EQ(dev.writes()[0], outputMessage(frame));
    EXPECT_EQ((Bytes(dev.writes()[0].begin(), dev.writes()[0].begin() + 6)),
              (Bytes{0x7E, 0x06, 0x01, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(driver.Get_DMX_OUT(0), 255);
    EXPECT_EQ(driver.Get_DMX_OUT(64), 0);
    EXPECT_EQ(driver.Get_DMX_OUT(-1), 0); // the start code
    EXPECT_THROW(driver.Get_DMX_OUT(512), std::out_of_range);
    EXPECT_THROW(driver.Get_DMX_IN(-2), std::out_of_range);
}

TEST_F(ProD2xx, RefusedOpeningsTouchNoDevice) {
    DMXUSBPRO_Driver driver;
    EXPECT_FALSE(driver.InitPro(0, 5, false));
    EXPECT_TRUE(ftdi.bus().calls().empty());

    // No device: the count is shown.
    EXPECT_FALSE(driver.InitPro(0, 6, false));
    EXPECT_EQ(ftdi.bus().callTexts(), Texts{"FT_ListDevices(0x80000000)"});
    EXPECT_EQ(boxTexts(sim), Boxes{"Found 0 Device(s)"});
    const auto& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.buttons, platform::MsgButtons::OKOnly);
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(box.title, "Lumivor");

    // An index beyond the devices, and an FT_Open that fails: no message.
    auto& dev = ftdi.bus().addProWidget();
    sim.messageBoxes().clear();
    EXPECT_FALSE(driver.InitPro(1, 6, false));
    dev.failCall("FT_Open", platform::FT_DEVICE_NOT_OPENED);
    EXPECT_FALSE(driver.InitPro(0, 6, false));
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

TEST_F(ProD2xx, AFailedSetupStepClosesTheDeviceWithItsMessage) {
    for (const char* step : {"FT_Purge", "FT_SetLatencyTimer", "FT_SetTimeouts"}) {
        SCOPED_TRACE(step);
        platform::ftdi::useSimulated(true);
        auto& dev = ftdi.bus().addProWidget();
        sim.messageBoxes().clear();
        dev.failCall(step, platform::FT_IO_ERROR);
        DMXUSBPRO_Driver driver;

        EXPECT_FALSE(driver.InitPro(0, 6, false));

        EXPECT_FALSE(driver.IsOpen());
        EXPECT_FALSE(dev.isOpen());
        EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    }
}

TEST_F(ProD2xx, ASilentDeviceIsRetriedOnceInTheDriversFirstOpening) {
    auto& dev = ftdi.bus().addProWidget();
    dev.widget()->answering = false;
    DMXUSBPRO_Driver driver;

    EXPECT_FALSE(driver.InitPro(0, 6, false));
    EXPECT_EQ(boxTexts(sim), (Boxes{"Closed 1", "Closed 2"}));
    EXPECT_EQ(dev.openCount(), 2);
    EXPECT_FALSE(dev.isOpen());

    // The retry belongs to the first opening only.
    sim.messageBoxes().clear();
    EXPECT_FALSE(driver.InitPro(0, 6, false));
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 3"});
    EXPECT_EQ(dev.openCount(), 3);
    EXPECT_EQ(driver.initCallCount(), 3);
}

// The replies of a plain chip, arriving in the given pieces while the opening waits.
TEST_F(ProD2xx, AReplyInPiecesIsReadByAskingOnlyForWhatIsMissing) {
    auto& dev = ftdi.bus().addDevice();
    const Bytes reply = {0x7E, 0x03, 0x05, 0x00, 44, 1, 9, 1, 40, 0xE7};
    // The second piece carries the start of a further message as well.
    answerWith(dev, {Bytes(reply.begin(), reply.begin() + 6),
                     {reply[6], reply[7], reply[8], reply[9], 0x7E, 0x05, 0x02}});
    DMXUSBPRO_Driver driver;

    EXPECT_TRUE(driver.InitPro(0, 6, false));

    Texts reads;
    for (const auto& c : dev.calls())
        if (c.function == "FT_Read") reads.push_back(c.text() + " -> " + std::to_string(c.data.size()));
    EXPECT_EQ(reads, (Texts{"FT_Read(4) -> 4", "FT_Read(6) -> 2", "FT_Read(4) -> 4"}));
    EXPECT_EQ(driver.Get_FirmwareVersion(), "1.44");
    EXPECT_EQ(dev.rxPending(), 3u);
}

TEST_F(ProD2xx, BadRepliesFailTheOpeningAndReleaseTheDevice) {
    const struct {
        const char* name;
        Bytes reply;
        Boxes boxes;
        std::int64_t longestRead;
    } cases[] = {
        // Read, but not a parameters reply: no retry.
        {"serial-number reply", pro::encode(pro::LABEL_SERIAL, Bytes{1, 2, 3, 4}), {"Closed 1"}, 5},
        // A length no widget message has is not read on: nothing, so retried.
        {"length 600", {0x7E, 0x03, 0x58, 0x02, 0, 0, 0}, {"Closed 1", "Closed 2"}, 4},
        {"wrong end byte", {0x7E, 0x03, 0x01, 0x00, 0, 0x00}, {"Closed 1", "Closed 2"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ftdi::useSimulated(true);
        sim.messageBoxes().clear();
        auto& dev = ftdi.bus().addDevice();
        answerWith(dev, {c.reply});
        DMXUSBPRO_Driver driver;

        EXPECT_FALSE(driver.InitPro(0, 6, false));

        EXPECT_FALSE(dev.isOpen());
        EXPECT_EQ(boxTexts(sim), c.boxes);
        for (const auto& call : dev.calls())
            EXPECT_LE(call.function == "FT_Read" ? call.args[0] : 0, c.longestRead) << call.text();
    }
}

TEST_F(ProD2xx, AnInputOutputErrorIsAFailedRead) {
    auto& dev = ftdi.bus().addProWidget();
    dev.failCall("FT_Read", platform::FT_IO_ERROR);
    DMXUSBPRO_Driver driver;

    // The first check reads nothing; the retry finds the widget.
    EXPECT_TRUE(driver.InitPro(0, 6, false));
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    EXPECT_EQ(dev.openCount(), 2);
}

TEST_F(ProD2xx, ReceivedMessagesAreDispatchedByLabel) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    EXPECT_FALSE(driver.ReceivePoll().has_value());

    const struct {
        const char* name;
        Bytes message;
        std::int32_t result;
    } cases[] = {
        {"DMX in", pro::encode(pro::LABEL_DMX_IN, Bytes{0, 0, 10, 20, 30}), 0},
        // Block 2, bits 0 and 9: received bytes 16 and 25, that is slots 16 and 25.
        {"change of state",
         pro::encode(pro::LABEL_CHANGE_OF_STATE, Bytes{2, 0x01, 0x02, 0, 0, 0, 0xAA, 0xBB}), 0},
        // Block 64: slot 512, then a byte beyond the universe, which is dropped.
        {"change beyond 512",
         pro::encode(pro::LABEL_CHANGE_OF_STATE, Bytes{64, 0x03, 0, 0, 0, 0, 0xCC, 0xDD}), 0},
        {"flash page accepted", pro::encode(pro::LABEL_FLASH_PAGE, Bytes{'T', 'R', 'U', 'E'}), 254},
        {"flash page refused", pro::encode(pro::LABEL_FLASH_PAGE, Bytes{'F', 'A', 'L', 'S'}), 255},
        {"flash page other", pro::encode(pro::LABEL_FLASH_PAGE, Bytes{'T', 'R', 'U', 'X'}), 0},
        {"other label", pro::encode(pro::LABEL_SERIAL, Bytes{1, 2, 3, 4}), 1},
    };
    for (const auto& c : cases) {
        dev.pushRx(c.message);
        EXPECT_EQ(driver.ReceivePoll(), std::optional<std::int32_t>(c.result)) << c.name;
    }
    EXPECT_EQ(driver.Get_DMX_IN(0), 10);
    EXPECT_EQ(driver.Get_DMX_IN(2), 30);
    EXPECT_EQ(driver.Get_DMX_IN(15), 0xAA);
    EXPECT_EQ(driver.Get_DMX_IN(24), 0xBB);
    EXPECT_EQ(driver.Get_DMX_IN(511), 0xCC);
}

TEST_F(ProD2xx, FirmwareIsFlashedInNinetySixPagesThenTheParametersAreAskedFor) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    const QString path = sim.workDir() + "/fw.bin";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(6144, 'x'));
    }

    EXPECT_TRUE(driver.Firmware_Flash(path));

    EXPECT_EQ(dev.widget()->flashPages, 96);
    EXPECT_EQ(boxTexts(sim), Boxes{"Firmware Updated"});
    EXPECT_EQ(dev.writes().front(), pro::flashMode());
    EXPECT_EQ(dev.writes().back(), pro::parametersRequest(508));

    // A file that is missing, empty or short is refused before anything goes
    // out: the widget is not left in flash mode.
    for (const int size : {-1, 0, 100, 6143}) {
        SCOPED_TRACE(size);
        QFile::remove(path);
        if (size >= 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
        }
        dev.clearWrites();
        sim.messageBoxes().clear();
        EXPECT_FALSE(driver.Firmware_Flash(path));
        EXPECT_TRUE(dev.writes().empty());
        EXPECT_EQ(sim.messageBoxes().shown().size(), 1u);
        EXPECT_TRUE(driver.IsOpen());
    }
}

TEST_F(ProD2xx, ChoosingItAgainWhileOpenClosesAndReopens) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);

    EXPECT_TRUE(driver.InitPro(0, 6, false));

    EXPECT_TRUE(driver.IsOpen());
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    EXPECT_EQ(dev.openCount(), 2);
    EXPECT_EQ(driver.handle(), dev.handle());
}

TEST_F(ProD2xx, NoOutputBeforeTheWidgetIsCheckedOrAfterItIsClosed) {
    auto& dev = ftdi.bus().addProWidget();
    DMXUSBPRO_Driver driver;
    std::array<std::uint8_t, 258> levels{};
    levels[1] = 7;
    driver.Set_DMX_OUT(levels);
    EXPECT_TRUE(ftdi.bus().calls().empty());
    EXPECT_EQ(driver.Get_DMX_OUT(0), 7); // kept for the first frame after opening

    ASSERT_TRUE(driver.InitPro(0, 6, false));
    driver.Done();
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    ftdi.bus().clearCalls();
    driver.Set_DMX_OUT(levels);
    driver.Done(); // nothing held: nothing to close, no message
    EXPECT_TRUE(ftdi.bus().calls().empty());
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    EXPECT_EQ(dev.openCount(), 1);
}

TEST_F(ProD2xx, TicksDuringTheOpeningsWaitsSendNothing) {
    auto& dev = ftdi.bus().addProWidget();
    DMXUSBPRO_Driver driver;
    std::array<std::uint8_t, 258> levels{};
    levels[1] = 200;
    // An output tick every 10 ms while the opening waits for the widget.
    platform::HiResTimer tick("tick");
    QObject::connect(&tick, &platform::HiResTimer::Timer, [&] { driver.Set_DMX_OUT(levels); });
    tick.setInterval(10);

    ASSERT_TRUE(driver.InitPro(0, 6, false));
    tick.setEnabled(false);

    // The parameters request, then the first frame of the checked widget.
    ASSERT_EQ(dev.writes().size(), 2u);
    EXPECT_EQ(dev.writes()[0], pro::parametersRequest(0));
    EXPECT_EQ(dev.writes()[1], outputMessage(Bytes(513, 0)));
}

TEST_F(ProD2xx, AFailedWriteClosesTheDeviceOnceAndLaterTicksSendNothing) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    dev.failCall("FT_Write", platform::FT_IO_ERROR, -1);
    std::array<std::uint8_t, 258> levels{};

    for (int tick = 0; tick < 5; ++tick)
        driver.Set_DMX_OUT(levels);

    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    EXPECT_EQ(dev.callTexts(), (Texts{"FT_Write(518)", "FT_Close()"}));
}

// A message the chip took only the start of before the write's time ran out
// is late, not failed: its rest goes first at the next tick, then that tick's
// message, so the widget, which cannot tell a start byte from data, reads
// every message whole. Messages due while a rest is still going are dropped.
TEST_F(ProD2xx, AMessageCutShortIsFinishedBeforeTheNextOneAndIsNoFailure) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    auto& widget = *dev.widget();
    widget.received.clear();
    std::array<std::uint8_t, 258> levels{};
    const auto tick = [&](std::uint8_t level) {
        levels.fill(level);
        sim.clock().advance(40);
        driver.Set_DMX_OUT(levels);
    };
    const auto frame = [](std::uint8_t level) {
        Bytes data(513, 0);
        std::fill(data.begin() + 1, data.begin() + 65, level);
        return outputMessage(data);
    };

    dev.cutWrites(0, 1);
    tick(9); // nothing goes: the widget has seen nothing of it, so it is only dropped
    dev.cutWrites(200, 1);
    tick(0x7E); // 200 bytes of 518 go
    dev.cutWrites(0, 1);
    tick(0xE7); // nothing of the rest goes; it is still owed, and this tick's message is dropped
    dev.cutWrites(100, 1);
    tick(5); // 100 more of the rest
    tick(3); // the last 218 bytes, then a whole message

    EXPECT_EQ(dev.callTexts(), (Texts{"FT_Write(518)", "FT_Write(518)", "FT_Write(318)", "FT_Write(318)",
                                      "FT_Write(218)", "FT_Write(518)"}));
    Bytes expected = frame(0x7E);
    const Bytes third = frame(3);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(dev.written(), expected);
    ASSERT_EQ(widget.received.size(), 2u);
    EXPECT_EQ(widget.dmxOut, Bytes(third.begin() + 4, third.end() - 1));
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(boxTexts(sim).empty());

    // Closed with a message cut short: its rest goes first, so the widget is in
    // step for the next opening.
    dev.cutWrites(300, 1);
    tick(4);
    ftdi.bus().clearCalls();
    driver.Done();
    EXPECT_EQ(dev.callTexts(), (Texts{"FT_Write(218)", "FT_Close()"}));
    ASSERT_EQ(widget.received.size(), 3u);
    const Bytes fourth = frame(4);
    EXPECT_EQ(widget.dmxOut, Bytes(fourth.begin() + 4, fourth.end() - 1));
}

// A widget that takes part of every message is slow, never closed; one that
// has taken no whole message for a second is stalled, and closed as a failed
// write closes it.
TEST_F(ProD2xx, OnlyAWidgetThatTakesNoWholeMessageForASecondIsClosed) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    std::array<std::uint8_t, 258> levels{};
    const auto tick = [&](int times) {
        for (int n = 0; n < times; ++n) {
            sim.clock().advance(40);
            driver.Set_DMX_OUT(levels);
        }
    };

    dev.widget()->received.clear();
    dev.cutWrites(300, -1); // a message every tick, each over two writes
    tick(125);
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(boxTexts(sim).empty());
    EXPECT_EQ(dev.widget()->received.size(), 124u); // every message whole but the last, still going

    // The last whole message went with the last tick: nothing more for 960 ms ...
    dev.cutWrites(0, -1);
    tick(24);
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(boxTexts(sim).empty());
    tick(1); // ... and for 1000 ms
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(boxTexts(sim), Boxes{"Closed 1"});
    ftdi.bus().clearCalls();
    tick(5);
    EXPECT_TRUE(ftdi.bus().calls().empty());
}

TEST_F(ProD2xx, AFailedCloseIsReported) {
    DMXUSBPRO_Driver driver;
    auto& dev = openWidget(driver);
    dev.failCall("FT_Close", platform::FT_IO_ERROR);
    driver.Done();
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(boxTexts(sim), Boxes{"Close Failed on device handle 1"});
}

// Only the end of the program destroys a driver: it closes without a box.
TEST_F(ProD2xx, DestroyingAnOpenDriverClosesItSilently) {
    auto& dev = ftdi.bus().addProWidget();
    {
        DMXUSBPRO_Driver driver;
        ASSERT_TRUE(driver.InitPro(0, 6, false));
        sim.messageBoxes().clear();
    }
    EXPECT_FALSE(dev.isOpen());
    EXPECT_TRUE(boxTexts(sim).empty());
}

TEST_F(ProD2xx, PendingParametersKeepTheirRangesAndAreAppliedWhileOpen) {
    DMXUSBPRO_Driver driver;
    driver.Set_ApplyConfig(); // closed: nothing
    auto& dev = openWidget(driver);

    driver.Set_FPS(41);
    driver.Set_BreakTime(8);
    driver.Set_MABTime(0);
    driver.Set_ApplyConfig();
    driver.Set_FPS(40);
    driver.Set_BreakTime(127);
    driver.Set_MABTime(127);
    driver.Set_ApplyConfig();

    ASSERT_EQ(dev.writes().size(), 2u);
    EXPECT_EQ(dev.writes()[0], (Bytes{0x7E, 0x04, 0x05, 0x00, 0x00, 0x00, 9, 1, 40, 0xE7}));
    EXPECT_EQ(dev.writes()[1], (Bytes{0x7E, 0x04, 0x05, 0x00, 0x00, 0x00, 127, 127, 40, 0xE7}));
    EXPECT_EQ(driver.ENTER_FLASH_MODE(), (Bytes{0x7E, 0x01, 0x00, 0x00, 0xE7}));
}
