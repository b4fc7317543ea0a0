// The DMX USB Pro over a serial port: reply parsing, the port search and the
// output, end to end over a pseudo-terminal with a small widget simulator on
// its other end, and the choices of the search on simulated ports.

#include "console/legend.h"
#include "console/lumivor.h"
#include "output/procodec.h"
#include "platform/serialport.h"
#include "platform/serialport_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/messageboxes.h"
#include "widget_simulator.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using pro::Bytes;
using Texts = QStringList;
namespace serial = platform::serial;
using testing_pro::WidgetSimulator;

namespace {

// Copies the bytes of a Bytes buffer into a QByteArray of the same size, the form Recieve_Packet,
// hexStr and the simulated port's written data use.
QByteArray qbytes(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Each test gets fresh simulated services and a fresh console; the destructor drops the console
// first, then clears the port map, turns the simulated ports off and empties the answer-wait hook,
// so no test's serial setup reaches the next.
struct ProSerial : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    ~ProSerial() override {
        console.reset();
        serial::clearPortMap();
        serial::useSimulated(false);
        serial::setAnswerWait({});
    }

    // Every port leads nowhere but `port`, which leads to `path`.
    static void onlyPort(int port, const QString& path) {
        // Port mapping is tested on device paths, so the simulated ports are switched off first;
        // every port from MinPort to MaxPort inclusive is mapped, the others to paths that cannot
        // open.
        serial::useSimulated(false);
        for (int p = serial::MinPort; p <= serial::MaxPort; ++p)
            serial::mapPort(p, p == port ? path : QStringLiteral("/nonexistent/lumivor-tty%1").arg(p));
    }
};

} // namespace

TEST_F(ProSerial, RepliesAreCutToOneMessage) {
    // result is what Recieve_Packet returns; serialNumber is the text expected in ProSerialNumber
    // and the box; cut, when not empty, is what the reply buffer must hold afterwards. In the
    // first case label 0x0A, length 04 00 = 4, and the data 78 56 34 12 are printed last byte
    // first as "12345678". An E7 inside the counted data does not end the message.
    const struct {
        const char* name;
        Bytes reply;
        std::int32_t result;
        const char* serialNumber; // nullptr: not a serial-number reply
        Bytes cut;
    } cases[] = {
        {"serial number", {0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7}, 10, "12345678", {}},
        {"serial number holding E7",
         {0x7E, 0x0A, 0x04, 0x00, 0x78, 0xE7, 0x34, 0x12, 0xE7},
         10,
         "1234E778",
         {}},
        {"bytes before the start and after the end",
         {0x41, 0x7E, 0x0A, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE7, 0x55},
         10,
         "04030201",
         {0x7E, 0x0A, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04, 0xE7}},
        {"short serial-number reply", {0x7E, 0x0A, 0x04, 0x00, 0xAB, 0xCD}, 10, "00CDAB", {}},
        {"three bytes", {0x7E, 0x0A, 0x04}, -1, nullptr, {}},
        {"another label", {0x7E, 0x05, 0x01, 0x00, 0x00, 0xE7}, 5, nullptr, {}},
        {"another label is cut at its first end byte",
         {0x7E, 0x05, 0x03, 0x00, 0x01, 0xE7, 0x02, 0xE7},
         5,
         nullptr,
         {0x7E, 0x05, 0x03, 0x00, 0x01, 0xE7}},
    };
    // ProSerialNumber is set to "before" each round, so a reply that must not touch it shows that
    // value unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.messageBoxes().clear();
        console->ProSerialNumber = "before";
        QByteArray reply = qbytes(c.reply);

        EXPECT_EQ(console->Recieve_Packet(reply), c.result);

        // Recieve_Packet trims the buffer it is given: a stray 0x41 in front and 0x55 behind are
        // dropped, and a second E7 message is cut off.
        if (!c.cut.empty()) {
            EXPECT_EQ(reply, qbytes(c.cut));
        }
        if (c.serialNumber) {
            EXPECT_EQ(console->ProSerialNumber.toStdString(), c.serialNumber);
            // The box text has two spaces after the colon.
            EXPECT_EQ(boxTexts(sim), Texts{"serial number:  " + QString::fromLatin1(c.serialNumber)});
        } else {
            EXPECT_EQ(console->ProSerialNumber, "before");
            EXPECT_TRUE(boxTexts(sim).empty());
        }
    }
}

TEST_F(ProSerial, BadStartsAndOverlongRepliesAreClassified) {
    // Without the 0x7E start byte the reply is rejected with -2, and its bytes are shown in hex in
    // an OK-only box.
    QByteArray noStart = qbytes({0x41, 0x42, 0x43, 0x44});
    EXPECT_EQ(console->Recieve_Packet(noStart), -2);
    EXPECT_EQ(boxTexts(sim), Texts{"Bad data received from widget, not start of message: 41 42 43 44 "});
    const auto& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.buttons, platform::MsgButtons::OKOnly);
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(box.title, "Lumivor");

    // Too long once cut: a whole long message, and long replies whose length
    // field is not followed by the end byte, with none further on.
    const auto unframed = [](std::uint8_t label) {
        Bytes b{0x7E, label, 0x04, 0x00};
        b.resize(700, 0x01);
        return b;
    };
    // A correctly framed 700-byte DMX-in message and two unframed replies, one of them on the
    // serial-number label, must all give -3 with no box and no serial number.
    for (const Bytes& reply : {pro::encode(pro::LABEL_DMX_IN, Bytes(700, 1)), unframed(pro::LABEL_DMX_IN),
                               unframed(pro::LABEL_SERIAL)}) {
        SCOPED_TRACE(int(reply[1]));
        sim.messageBoxes().clear();
        console->ProSerialNumber = "before";
        QByteArray overlong = qbytes(reply);
        EXPECT_EQ(console->Recieve_Packet(overlong), -3);
        EXPECT_TRUE(boxTexts(sim).empty());
        EXPECT_EQ(console->ProSerialNumber, "before");
    }

    // hexStr writes each byte in uppercase hex without a leading zero, each followed by a space:
    // 0x0A gives "A", 0x00 gives "0".
    EXPECT_EQ(Lumivor::hexStr(qbytes({0x7E, 0x0A, 0x01, 0x00})), "7E A 1 0 ");
}

TEST_F(ProSerial, EndToEndOverAPseudoTerminal) {
    WidgetSimulator widget(0x12E75678); // a serial number holding the end byte
    ASSERT_TRUE(widget.ok());
    // Only port 3 reaches the widget; ProPortNumb starts at 8 so the search is seen to overwrite
    // it.
    onlyPort(3, widget.path());
    console->ProPortNumb = 8;

    console->SearchPorts2();

    EXPECT_EQ(console->ProPortFound, 1);
    EXPECT_EQ(console->ProPortNumb, 3);
    EXPECT_TRUE(console->PortOpened[3]);
    EXPECT_TRUE(console->PortAnswered[3]);
    EXPECT_FALSE(console->PortOpened[2]);
    EXPECT_EQ(console->Label4[0]->Caption(), "OK");
    EXPECT_EQ(console->ProSerialNumber, "12E75678");
    EXPECT_EQ(boxTexts(sim), Texts{"serial number:  12E75678"});
    // The search leaves the port it tested closed.
    EXPECT_FALSE(console->MSComm1->PortOpen());
    ASSERT_TRUE(widget.waitForMessages(1));
    // The search sent the serial-number request: label 0x0A, length 01 00 = 1, one data byte 00,
    // end byte E7.
    EXPECT_EQ(widget.raw(), (Bytes{0x7E, 0x0A, 0x01, 0x00, 0x00, 0xE7}));

    sim.messageBoxes().clear();
    console->InitPro();

    EXPECT_TRUE(console->deviceInitialized);
    EXPECT_TRUE(console->MSComm1->PortOpen());
    EXPECT_EQ(boxTexts(sim), Texts{"Output on Enttec USBDMX Pro port: 3"});
    ASSERT_TRUE(widget.waitForMessages(2));
    // InitPro's first message is a DMX-out holding only the start code 0.
    EXPECT_EQ(widget.received()[1], (pro::Message{pro::LABEL_DMX_OUT, Bytes{0}}));

    // Levels wrap to a byte, e.g. slot 40 gives 280, cast to 24.
    for (int i = 1; i <= OutputSlots; ++i)
        console->OutputLevels[i] = static_cast<std::uint8_t>(i * 7);
    console->sendDMXpro();
    // A level equal to the end byte must go out as is, since the length field frames the data.
    console->OutputLevels[64] = 0xE7;
    console->sendDMXpro();
    ASSERT_TRUE(widget.waitForMessages(4));

    const Bytes raw = widget.raw();
    // Request 6 bytes, first DMX-out 6, then two frames of 263 each: 4 header bytes, 258 data
    // bytes, 1 end byte.
    ASSERT_EQ(raw.size(), 6u + 6u + 2 * 263u);
    // Bytes 12 to 15 are the third message's header: label 6 and length 02 01, i.e. 0x0102 = 258.
    EXPECT_EQ((Bytes(raw.begin() + 12, raw.begin() + 16)), (Bytes{0x7E, 0x06, 0x02, 0x01}));
    const auto frames = widget.received();
    for (int f : {2, 3}) {
        ASSERT_EQ(frames[f].data.size(), 258u);
        EXPECT_EQ(frames[f].label, pro::LABEL_DMX_OUT);
        EXPECT_EQ(frames[f].data[0], 0); // start code
        for (int i = 1; i <= OutputSlots; ++i)
            ASSERT_EQ(frames[f].data[i], f == 3 && i == 64 ? 0xE7 : static_cast<std::uint8_t>(i * 7)) << i;
    }

    // Closing: the port is let go and nothing more is sent.
    console->closePro();
    EXPECT_FALSE(console->MSComm1->PortOpen());
    console->sendDMXpro();
    console->closePro(); // a second close changes nothing
    EXPECT_FALSE(console->MSComm1->PortOpen());
    // Gives the widget time to receive anything stray before the count of four messages is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(widget.received().size(), 4u);
}

TEST_F(ProSerial, ASilentPortIsNotTakenAndTheOpeningFails) {
    WidgetSimulator widget(0x01020304);
    ASSERT_TRUE(widget.ok());
    widget.answering = false;
    onlyPort(3, widget.path());
    console->ProPortNumb = 8;

    console->SearchPorts2();
    EXPECT_TRUE(console->PortOpened[3]);
    EXPECT_FALSE(console->PortAnswered[3]);
    EXPECT_EQ(console->ProPortFound, 0);
    // A port that opened but never answered is not taken, so ProPortNumb keeps 8 and InitPro fails
    // on port 8.
    EXPECT_EQ(console->ProPortNumb, 8);

    console->InitPro();
    EXPECT_EQ(boxTexts(sim), Texts{"Failed to open USB DMX Pro on comm port:  8 - Check Settings, Device"});
    EXPECT_FALSE(console->MSComm1->PortOpen());
    EXPECT_FALSE(console->deviceInitialized);
}

TEST_F(ProSerial, EachSearchStartsWithNothingFoundAndClosesAnOpenPortFirst) {
    WidgetSimulator widget(0x01020304);
    ASSERT_TRUE(widget.ok());
    onlyPort(3, widget.path());
    console->SearchPorts2();
    console->InitPro();
    ASSERT_EQ(console->ProPortFound, 1);
    ASSERT_TRUE(console->MSComm1->PortOpen());

    // Searching again with the port open still finds it where it is.
    console->SearchPorts2();
    EXPECT_EQ(console->ProPortFound, 1);
    EXPECT_TRUE(console->PortAnswered[3]);
    // A search while output is open closes the port first and still finds the widget on port 3.
    EXPECT_FALSE(console->MSComm1->PortOpen());

    // Once the widget is silent, the earlier find no longer counts.
    widget.answering = false;
    console->SearchPorts2();
    EXPECT_EQ(console->ProPortFound, 0);
}

TEST_F(ProSerial, AFoundPortThatCannotBeOpenedIsNotFoundAfterAll) {
    WidgetSimulator widget(0x01020304);
    ASSERT_TRUE(widget.ok());
    onlyPort(3, widget.path());
    console->SearchPorts2();
    ASSERT_EQ(console->ProPortFound, 1);
    sim.messageBoxes().clear();

    // Port 3 now maps to a path that cannot open; InitPro's failure resets ProPortFound to 0.
    serial::mapPort(3, QStringLiteral("/nonexistent/lumivor-gone"));
    console->InitPro();

    EXPECT_EQ(console->ProPortFound, 0);
    EXPECT_EQ(boxTexts(sim), Texts{"Failed to open USB DMX Pro on comm port:  3 - Check Settings, Device"});
}

TEST_F(ProSerial, TheFirstAnsweringPortWins) {
    const struct {
        bool answers3, answers5;
        int chosen; // 0: none
    } cases[] = {{false, true, 5}, {true, true, 3}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The console persists across cases, so PortOpened and ProPortNumb are reset each round.
        serial::useSimulated(true);
        for (int p : {3, 5}) {
            auto& port = serial::simPort(p);
            port.present = true;
            // Only answering ports reply, each with its own serial number, 0xA0B0C0D0 plus the
            // port.
            if (p == 3 ? c.answers3 : c.answers5) port.answerAsProWidget(0xA0B0C0D0u + p);
        }
        console->ProPortNumb = 1;
        console->PortOpened.fill(false);
        // Each port that opens is given 50 ms to answer the request it was sent.
        std::vector<std::pair<int, int>> waits;
        // Stands in for the wait for an answer: it records the port and the milliseconds and
        // checks that only the serial-number request was written before waiting.
        serial::setAnswerWait([&](platform::SerialPort& port, int ms) {
            waits.emplace_back(port.CommPort(), ms);
            EXPECT_EQ(serial::simPort(port.CommPort()).written(), qbytes(pro::serialNumberRequest()));
        });

        console->SearchPorts2();

        // When port 3 answers, the search stops there and port 5 is never opened or waited on;
        // otherwise both ports get a 50 ms wait.
        EXPECT_EQ(waits, (c.chosen == 3 ? std::vector<std::pair<int, int>>{{3, 50}}
                                        : std::vector<std::pair<int, int>>{{3, 50}, {5, 50}}));
        EXPECT_EQ(console->ProPortFound, c.chosen ? 1 : 0);
        EXPECT_EQ(console->ProPortNumb, c.chosen ? c.chosen : 1);
        EXPECT_TRUE(console->PortOpened[3]);
        EXPECT_EQ(console->PortOpened[5], c.chosen != 3);
        EXPECT_FALSE(serial::simPort(3).open);
        EXPECT_FALSE(serial::simPort(5).open);
    }
}

TEST_F(ProSerial, NothingIsSentBeforeTheStartOfOutput) {
    serial::useSimulated(true);
    auto& port = serial::simPort(2);
    port.present = true;
    console->MSComm1->setCommPort(2);
    // The port is open but InitPro never ran, so deviceInitialized is false and sendDMXpro must
    // write nothing.
    console->MSComm1->setPortOpen(true);
    ASSERT_FALSE(console->deviceInitialized);

    console->sendDMXpro();

    EXPECT_TRUE(port.writes.isEmpty());
}

// Output the widget does not take: each frame is dropped, and only a failure
// that lasts a second is reported, once, after the tick that found it. A
// frame that goes out ends it: the next tick sends the latest levels, and a
// later failure is reported again.
TEST_F(ProSerial, ALastingOutputFailureIsReportedOnceAfterTheTick) {
    serial::useSimulated(true);
    auto& port = serial::simPort(3);
    port.present = true;
    port.answerAsProWidget(0x01020304);
    // The Pro is chosen through the search on simulated port 3, which answers as a widget.
    console->Entteccs_Click();
    ASSERT_EQ(console->Scelta, SceltaPro);

    for (const bool stalled : {true, false}) {
        SCOPED_TRACE(stalled ? "the widget takes nothing" : "the port fails");
        sim.messageBoxes().clear();
        port.stalled = stalled;
        port.failWrites = !stalled;
        const qsizetype sent = port.writes.size();
        // Each advance lets the output timer run; frames fail from the start, but a whole second
        // has not yet passed.
        sim.clock().advance(1000); // not yet a second since the first failing tick
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxTexts(sim).isEmpty());
        sim.clock().advance(40);
        // The box is queued by the tick and appears only once events are processed.
        EXPECT_TRUE(boxTexts(sim).isEmpty()) << "not shown inside the tick";
        QCoreApplication::processEvents();
        EXPECT_EQ(boxTexts(sim), Texts{"Write DMX Failed on USB DMX Pro port: 3"});
        sim.clock().advance(5000);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxTexts(sim).size(), 1);
        // No frame reached the port while it failed.
        EXPECT_EQ(port.writes.size(), sent);

        port.stalled = port.failWrites = false;
        console->OutputLevels[5] = stalled ? 77 : 78;
        sim.clock().advance(40);
        // One write per tick once the port takes data again; byte 4+5 is the 4-byte header, the
        // start code at data index 0, then slot 5, set to a new value each round so the latest
        // levels are seen.
        ASSERT_EQ(port.writes.size(), sent + 1);
        EXPECT_EQ(std::uint8_t(port.writes.back()[4 + 5]), console->OutputLevels[5]);
    }
}
