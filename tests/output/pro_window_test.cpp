// Both DMX USB Pro drivers as the console drives them: chosen from the
// "&Setup" menu, fed by the output tick, and falling back to no interface.

#include "console/legend.h"
#include "console/lumivor.h"
#include "output/opendmx.h"
#include "output/prod2xx.h"
#include "platform/ftd2xx_sim.h"
#include "platform/hirestimer.h"
#include "platform/serialport.h"
#include "platform/simulatedservices.h"
#include "tests/support/messageboxes.h"
#include "widget_simulator.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using pro::Bytes;
using Texts = QStringList;
namespace serial = platform::serial;

namespace {

struct ProWindow : ::testing::Test {
    platform::SimulatedServices sim;
    platform::ftdi::ScopedSimulation ftdi;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    ~ProWindow() override {
        console->Nessuna_Click();
        console.reset();
        serial::clearPortMap();
    }

    static void onlyPort(int port, const QString& path) {
        for (int p = serial::MinPort; p <= serial::MaxPort; ++p)
            serial::mapPort(p, p == port ? path : QStringLiteral("/nonexistent/lumivor-tty%1").arg(p));
    }
};

} // namespace

TEST_F(ProWindow, ASilentD2xxWidgetIsRetriedOnceThenTheConsoleFallsBackToNone) {
    auto& dev = ftdi.bus().addProWidget();
    dev.widget()->answering = false;

    console->USB2_Click();

    EXPECT_EQ(boxTexts(sim), (Texts{"Closed 1", "Closed 2", "Open failed!"}));
    EXPECT_EQ(console->Scelta, SceltaNone);
    EXPECT_EQ(console->ProVariant, ProD2xx);
    EXPECT_FALSE(dev.isOpen());
}

TEST_F(ProWindow, TheD2xxTickSendsWholeFramesAlsoAcrossAReopening) {
    auto& dev = ftdi.bus().addProWidget();
    console->USB2_Click();
    ASSERT_EQ(console->Scelta, SceltaPro);
    console->OutputLevels[1] = 12;
    console->OutputLevels[64] = 34;
    console->OutputLevels[65] = 56; // beyond what this widget is fed
    dev.clearWrites();

    sim.clock().advance(40);
    ASSERT_EQ(dev.writes().size(), 1u);
    Bytes expected = {0x7E, 0x06, 0x01, 0x02, 0x00};
    Bytes channels(512, 0);
    channels[0] = 12;
    channels[63] = 34;
    expected.insert(expected.end(), channels.begin(), channels.end());
    expected.push_back(0xE7);
    EXPECT_EQ(dev.writes()[0], expected);

    // Chosen again while it runs: closed, reopened, and the ticks that fall
    // into the opening's waits send nothing half-made.
    sim.messageBoxes().clear();
    dev.clearWrites();
    console->USB2_Click();
    EXPECT_EQ(boxTexts(sim), (Texts{"Closed 1", "Enttec USB DMX Pro ok!"}));
    EXPECT_EQ(dev.openCount(), 2);
    sim.clock().advance(200);
    for (const Bytes& w : dev.writes()) {
        if (w.size() == 7) continue; // the parameters request
        ASSERT_EQ(w.size(), 518u);
        EXPECT_EQ((Bytes(w.begin(), w.begin() + 4)), (Bytes{0x7E, 0x06, 0x01, 0x02}));
    }
    EXPECT_GE(dev.writes().size(), 5u);
}

TEST_F(ProWindow, TheSerialProRunsFromTheMenuAndTheTick) {
    testing_pro::WidgetSimulator widget(0x0000ABCD);
    ASSERT_TRUE(widget.ok());
    onlyPort(4, widget.path());

    console->Entteccs_Click();

    ASSERT_EQ(console->Scelta, SceltaPro);
    EXPECT_EQ(console->ProVariant, ProVcp);
    EXPECT_EQ(console->ProPortNumb, 4);
    EXPECT_EQ(boxTexts(sim), (Texts{"serial number:  0000ABCD", "Output on Enttec USBDMX Pro port: 4"}));
    console->OutputLevels[2] = 99;
    console->OutputLevels[257] = 77;
    sim.clock().advance(40 * 3);
    ASSERT_TRUE(widget.waitForMessages(2 + 3)); // request, start, three ticks
    const auto frames = widget.received();
    const pro::Message& last = frames.back();
    EXPECT_EQ(last.label, pro::LABEL_DMX_OUT);
    ASSERT_EQ(last.data.size(), 258u);
    EXPECT_EQ(last.data[2], 99);
    EXPECT_EQ(last.data[257], 77);

    // Another interface closes the port.
    console->Nessuna_Click();
    EXPECT_FALSE(console->MSComm1->PortOpen());
}

TEST_F(ProWindow, TheSerialProFallsBackToNoneWhenNoWidgetAnswers) {
    testing_pro::WidgetSimulator widget(0x0000ABCD);
    ASSERT_TRUE(widget.ok());
    widget.answering = false;
    onlyPort(4, widget.path());

    console->Entteccs_Click();

    EXPECT_EQ(console->Scelta, SceltaNone);
    EXPECT_FALSE(console->MSComm1->PortOpen());
    ASSERT_FALSE(boxTexts(sim).empty());
    EXPECT_TRUE(boxTexts(sim).back().startsWith("Failed to open USB DMX Pro on comm port: "))
        << boxTexts(sim).back();
    EXPECT_EQ(console->Label2[54]->Caption(), "none");
}

// The widget (or its driver) stops taking bytes and the line's buffer fills
// up: no tick waits for it, frames go out whole or not at all, the failure is
// reported once, and output resumes by itself when the widget reads again.
TEST_F(ProWindow, AStalledSerialWidgetHoldsUpNoTickAndOutputResumesByItself) {
    testing_pro::WidgetSimulator widget(0x0000ABCD);
    ASSERT_TRUE(widget.ok());
    onlyPort(4, widget.path());
    console->Entteccs_Click();
    ASSERT_EQ(console->Scelta, SceltaPro);
    ASSERT_TRUE(widget.waitForMessages(2));
    sim.messageBoxes().clear();

    using Clock = std::chrono::steady_clock;
    widget.reading = false;
    Clock::duration longest{};
    // 8 s of ticks: far more frames than the line's buffer holds.
    for (int t = 0; t < 200; ++t) {
        console->OutputLevels[1] = std::uint8_t(t);
        const auto start = Clock::now();
        sim.clock().advance(40);
        longest = std::max(longest, Clock::now() - start);
    }
    const auto longestUs = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    RecordProperty("LongestTickMicroseconds", int(longestUs));
    EXPECT_LT(longestUs, 250'000) << "a tick waited for the widget";
    QCoreApplication::processEvents(); // the report comes after the tick
    EXPECT_EQ(boxTexts(sim), Texts{"Write DMX Failed on USB DMX Pro port: 4"});

    console->OutputLevels[1] = 222;
    widget.reading = true;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool latest = false;
    while (!latest && Clock::now() < deadline) {
        sim.clock().advance(40);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto frames = widget.received();
        latest = frames.back().data.size() == 258 && frames.back().data[1] == 222;
    }
    EXPECT_TRUE(latest) << "output resumes with the latest levels";
    EXPECT_EQ(widget.discarded(), 0u) << "a message was cut";
    for (const pro::Message& m : widget.received()) {
        if (m.label == pro::LABEL_SERIAL) continue;
        ASSERT_EQ(m.label, pro::LABEL_DMX_OUT);
        ASSERT_TRUE(m.data.size() == 258 || m.data.size() == 1) << m.data.size();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(sim).size(), 1) << "reported once";
}

// The operator has chosen to leave: the devices are closed without a box, on
// either way out and when the console goes away afterwards.
TEST_F(ProWindow, LeavingTheProgramClosesTheFtdiDevicesSilently) {
    for (const bool viaMenu : {true, false}) {
        for (const bool pro : {true, false}) {
            SCOPED_TRACE(testing::Message() << (viaMenu ? "exit" : "close") << (pro ? " Pro" : " Open DMX"));
            ftdi.bus().reset();
            auto& dev = pro ? ftdi.bus().addProWidget() : ftdi.bus().addDevice();
            console = std::make_unique<Lumivor>();
            if (pro)
                console->USB2_Click();
            else
                console->USB_Click();
            ASSERT_TRUE(dev.isOpen());
            // A close that fails is not reported either.
            if (!pro) dev.failCall("FT_Close", platform::FT_IO_ERROR);
            sim.messageBoxes().clear();

            if (viaMenu) {
                console->VaiVia_Click();
            } else {
                std::int16_t cancel = 1;
                console->Form_Unload(cancel);
            }
            EXPECT_TRUE(sim.program().endRequested());
            if (pro) {
                EXPECT_FALSE(dev.isOpen()); // a failed close leaves the cable held
            }
            EXPECT_EQ(dev.callTexts().back(), "FT_Close()");
            console.reset();
            EXPECT_TRUE(boxTexts(sim).isEmpty());
            EXPECT_FALSE(OpenDmxIsOpen);
        }
    }
    console = std::make_unique<Lumivor>();
}
