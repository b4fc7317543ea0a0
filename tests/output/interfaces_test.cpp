// Choosing the output interface: what each "&Setup" handler closes, opens and
// starts, its legend and readout, the settings it stores, and the fall-backs.

#include "console_fixture.h"

#include "output/opendmx.h"
#include "output/prod2xx.h"

#include <QColor>

#include <functional>

using namespace testing_output;

namespace {

// The interfaces the tests can choose between. ProVcp and ProD2xx both select SceltaPro and differ
// only in the Pro variant stored in the settings.
enum class Iface { None, Ferrant, Dravik, OpenDmx, Velleman, Manolator, ProVcp, ProD2xx };

// Labels for SCOPED_TRACE. "?" is reached only if a value outside the enum is cast in.
const char* nameOf(Iface i) {
    switch (i) {
    case Iface::None:
        return "None";
    case Iface::Ferrant:
        return "Ferrant";
    case Iface::Dravik:
        return "Dravik";
    case Iface::OpenDmx:
        return "OpenDmx";
    case Iface::Velleman:
        return "Velleman";
    case Iface::Manolator:
        return "Manolator";
    case Iface::ProVcp:
        return "ProVcp";
    case Iface::ProD2xx:
        return "ProD2xx";
    }
    return "?";
}

// The serial port where plugEverything places the Pro. isOpen and the VCP readout both look at
// this port, so the three must agree.
constexpr int ProSerialPort = 3;

struct Interfaces : ConsoleTest {
    // Every device there is, ready to answer: one FTDI chip that is a DMX USB Pro
    // (the Open DMX USB driver opens it just as well), a Pro on serial port 3,
    // the K8062 and the parallel port.
    void plugEverything() {
        // A single FTDI device at index 0 serves both the Open DMX and the D2XX Pro cases.
        ftdi.bus().addProWidget();
        auto& port = platform::serial::simPort(ProSerialPort);
        port.present = true;
        // Makes the port answer the Pro's probe as a widget would, so the serial search finds a
        // Pro on port 3.
        port.answerAsProWidget(0x12345678);
    }

    // Maps each choice to the handler of its "&Setup" item.
    void choose(Iface i) {
        switch (i) {
        case Iface::None:
            return console->Nessuna_Click();
        case Iface::Ferrant:
            return console->Ferrant_Click();
        case Iface::Dravik:
            return console->Dravik_Click();
        case Iface::OpenDmx:
            return console->USB_Click();
        case Iface::Velleman:
            return console->Velleman_Click();
        case Iface::Manolator:
            return console->ManTessik_Click();
        case Iface::ProVcp:
            return console->Entteccs_Click();
        case Iface::ProD2xx:
            return console->USB2_Click();
        }
    }

    // Whether the interface holds its device open.
    bool isOpen(Iface i) {
        // Only the four interfaces that hold a device handle can report open; every other choice
        // reads false. That is why the closing tests start only from those four.
        switch (i) {
        case Iface::OpenDmx:
            return OpenDmxIsOpen;
        case Iface::Velleman:
            return k8062.device().running();
        case Iface::ProVcp:
            return platform::serial::simPort(ProSerialPort).open;
        case Iface::ProD2xx:
            // The pointer is checked first because no D2XX driver may exist yet.
            return console->ProDrivers[0] && console->ProDrivers[0]->IsOpen();
        default:
            return false;
        }
    }
};

// ---- Nothing goes out before an interface is chosen ------------------------------------------------

TEST_F(Interfaces, NothingIsSentOrOpenedBeforeAnInterfaceIsChosen) {
    // Every device is present, so any stray output would have somewhere to land and would show up
    // in a log.
    plugEverything();
    // At process start the interface code reads 0 (Ferrant) and creating the refresh
    // fader raised its handler; still no tick may run.
    ASSERT_EQ(console->Scelta, SceltaFerrant);
    // The up key, the fader and a full second of clock are each a way a tick could be started;
    // after all three the timer interval must still be 0.
    console->SSCommand8_Click();
    console->Scroller1->letValue(20);
    sim.clock().advance(1000);

    EXPECT_EQ(tick()->interval(), 0);
    EXPECT_TRUE(k8062.device().calls().empty());
    EXPECT_TRUE(lpt.port().events().empty());
    EXPECT_TRUE(ftdi.bus().calls().empty());
    EXPECT_TRUE(platform::serial::simPort(ProSerialPort).writes.isEmpty());
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

// ---- Each interface: its period, legend, settings and first tick ------------------------------------

TEST_F(Interfaces, EachSelectionStartsItsTickAndSendsTheBuffer) {
    // One row per interface: its selection code, expected tick period in ms, legend caption, and
    // how to read channel 1 back from its device.
    struct Case {
        Iface iface;
        std::uint8_t scelta;
        int period;
        const char* caption;
        // The level of channel 1 as the device received it at the last tick.
        std::function<int(Interfaces&)> channel1;
    };
    // The first byte of a frame goes first to the data register.
    const auto lptFirst = [](Interfaces& t) { return int(t.lpt.port().writes().at(0).second); };
    // Periods differ per interface: 60 for Ferrant, 70 for both parallel-port boxes, 50 for Open
    // DMX, 40 for the K8062 and both Pro variants.
    const Case cases[] = {
        {Iface::Ferrant, SceltaFerrant, 60, "Ferrant USB",
         [](Interfaces& t) { return int(t.quorvex.bytes().at(0)); }},
        {Iface::Dravik, SceltaDravik, 70, "Dravik 64 Ch.", lptFirst},
        {Iface::Manolator, SceltaManolator, 70, "Manolator 256 Ch.", lptFirst},
        {Iface::Velleman, SceltaVelleman, 40, "Velleman K8062",
         [](Interfaces& t) { return int(t.k8062.device().level(1)); }},
        {Iface::OpenDmx, SceltaOpenDmx, 50, "Enttec Open Dmx Usb",
         [](Interfaces& t) { return int(t.ftdi.bus().device(0).writes().back().at(0)); }},
        {Iface::ProD2xx, SceltaPro, 40, "Enttec Dmx Usb Pro (D2XX)",
         [](Interfaces& t) { return int(t.ftdi.bus().device(0).widget()->dmxOut.at(1)); }},
        {Iface::ProVcp, SceltaPro, 40, "Enttec Dmx Usb Pro (VCP)",
         [](Interfaces&) {
             // Byte 5 of a VCP write is channel 1. The mask makes a signed byte compare correctly:
             // 200 stored as a signed char reads -56, and -56 & 0xFF gives 200.
             return int(platform::serial::simPort(ProSerialPort).writes.back().at(5)) & 0xFF;
         }},
    };
    plugEverything();
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.iface));
        // Zeroing channel 1 before the choice and raising it to 200 afterwards means the 200 read
        // back can only come from a tick after this choice.
        console->OutputLevels[1] = 0;
        choose(c.iface);
        EXPECT_EQ(console->Scelta, c.scelta);
        EXPECT_EQ(tick()->interval(), c.period);
        EXPECT_TRUE(tick()->isEnabled());
        EXPECT_EQ(console->OutputInterval, c.period);
        EXPECT_EQ(console->Scroller1->Value(), c.period);
        EXPECT_EQ(console->Label4[0]->Caption(), QString::number(c.period));
        EXPECT_EQ(legend()->Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(legend()->ForeColor(), Orange);
        const QStringList stored = settings();
        // The settings file holds 13 comma-separated values. Index 1 is the interface code and
        // index 7 is the Pro variant.
        ASSERT_EQ(stored.size(), 13);
        EXPECT_EQ(stored[1].toInt(), c.scelta);
        if (c.iface == Iface::ProVcp || c.iface == Iface::ProD2xx) {
            EXPECT_EQ(stored[7].toInt(), c.iface == Iface::ProVcp ? ProVcp : ProD2xx);
        }

        console->OutputLevels[1] = 200;
        // Clearing the port log makes lptFirst's first write the first byte of this tick's frame,
        // not one left over from an earlier row.
        lpt.port().clear();
        // Advancing by exactly one period lets the new tick run.
        sim.clock().advance(c.period);
        EXPECT_EQ(c.channel1(*this), 200);
    }
}

TEST_F(Interfaces, NoneStopsTheTickAndPaintsTheLegendRed) {
    plugEverything();
    console->Velleman_Click();
    console->Nessuna_Click();
    EXPECT_EQ(console->Scelta, SceltaNone);
    EXPECT_FALSE(tick()->isEnabled());
    EXPECT_EQ(legend()->Caption(), "none");
    EXPECT_EQ(legend()->ForeColor(), Red);
    // Choosing no interface also turns label9 black.
    EXPECT_EQ(console->label9->BackColor(), QColor(Qt::black));
    EXPECT_FALSE(k8062.device().running());
    EXPECT_EQ(settings().value(1), "6");

    // After the stop, half a second of clock must bring no call to the K8062.
    k8062.device().clearCalls();
    sim.clock().advance(500);
    EXPECT_TRUE(k8062.device().calls().empty());
}

// ---- Closing the previous interface ----------------------------------------------------------------

TEST_F(Interfaces, EveryHandlerClosesTheDeviceOfTheInterfaceBefore) {
    plugEverything();
    const Iface devices[] = {Iface::OpenDmx, Iface::Velleman, Iface::ProVcp, Iface::ProD2xx};
    // Every handler, the device interfaces included, is tried as the next choice: 4 starting
    // points times 7 targets make 28 transitions.
    const Iface next[] = {Iface::None,    Iface::Ferrant,  Iface::Dravik, Iface::Manolator,
                          Iface::OpenDmx, Iface::Velleman, Iface::ProVcp, Iface::ProD2xx};
    for (Iface from : devices) {
        for (Iface to : next) {
            // Choosing the current interface again is covered by its own tests below.
            if (to == from) continue;
            SCOPED_TRACE(std::string(nameOf(from)) + " -> " + nameOf(to));
            choose(from);
            ASSERT_TRUE(isOpen(from));
            choose(to);
            EXPECT_FALSE(isOpen(from));
            // Going back to no interface between pairs leaves each transition starting from a
            // clean state.
            choose(Iface::None);
        }
    }
}

// The new device opens only after the old one is closed: seen from the K8062's start.
TEST_F(Interfaces, TheOldDeviceIsClosedBeforeTheNewOneStarts) {
    // The subclass runs onStart just before the real start, so isOpen is sampled at the moment the
    // K8062 starts.
    struct Watching : platform::k8062::SimulatedDevice {
        std::function<void()> onStart;
        void startDevice() override {
            if (onStart) onStart();
            SimulatedDevice::startDevice();
        }
    } watching;
    plugEverything();
    platform::k8062::setBackend(&watching);
    // The K8062 is left out of this list because its own start is the moment being observed.
    for (Iface from : {Iface::OpenDmx, Iface::ProVcp, Iface::ProD2xx}) {
        SCOPED_TRACE(nameOf(from));
        choose(from);
        // This starts true, so a start that never ran the hook still fails the check.
        bool openAtStart = true;
        watching.onStart = [&] { openAtStart = isOpen(from); };
        console->Velleman_Click();
        watching.onStart = nullptr;
        EXPECT_FALSE(openAtStart);
        choose(Iface::None);
    }
    // Points the K8062 back at the fixture's device before the local watcher goes out of scope.
    platform::k8062::setBackend(&k8062.device());
}

TEST_F(Interfaces, TheD2xxProReportsItsCloseWhenAnotherInterfaceIsChosen) {
    plugEverything();
    console->USB2_Click();
    sim.messageBoxes().clear();
    console->Ferrant_Click();
    const QStringList texts = boxTexts(sim);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Closed ")) << texts[0];
}

// ---- Choosing the interface that is already selected -----------------------------------------------

TEST_F(Interfaces, TheK8062ChosenTwiceIsStartedTwiceWithoutAStop) {
    console->Velleman_Click();
    console->Velleman_Click();
    using Call = platform::k8062::Call;
    // A second choice of the K8062 repeats the start and the 64-channel setup with no Stop between
    // them.
    const std::vector<Call> expected = {{Call::Kind::Start},
                                        {Call::Kind::ChannelCount, 64},
                                        {Call::Kind::Start},
                                        {Call::Kind::ChannelCount, 64}};
    EXPECT_EQ(k8062.device().calls(), expected);
}

TEST_F(Interfaces, OpenDmxChosenAgainDoesNothing) {
    plugEverything();
    console->USB_Click();
    ASSERT_TRUE(OpenDmxIsOpen);
    ftdi.bus().clearCalls();
    sim.messageBoxes().clear();
    // The settings file is removed first, so an empty read afterwards shows the repeat choice
    // wrote nothing.
    removeSettings();

    console->USB_Click();
    EXPECT_TRUE(OpenDmxIsOpen);
    EXPECT_TRUE(ftdi.bus().calls().empty());
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_TRUE(settings().isEmpty());
}

TEST_F(Interfaces, TheSerialProChosenAgainClosesItsPortBeforeSearching) {
    plugEverything();
    console->Entteccs_Click();
    auto& port = platform::serial::simPort(ProSerialPort);
    ASSERT_TRUE(port.open);
    // Baseline counts before the repeat choice.
    const int opened = port.openCount;
    const int closed = port.closeCount;

    console->Entteccs_Click();
    // Closed, probed by the search (opened and closed), opened again by the start.
    EXPECT_GE(port.closeCount, closed + 2);
    EXPECT_EQ(port.openCount, opened + 2);
    EXPECT_TRUE(port.open);
    EXPECT_EQ(console->Scelta, SceltaPro);
}

// ---- Failed openings fall back to no interface -------------------------------------------------------

TEST_F(Interfaces, AFailedOpeningFallsBackToNone) {
    struct Case {
        Iface iface;
        const char* message; // the last message shown
        std::uint8_t variant;
    };
    // No device is plugged in, so each opening fails. The VCP row checks no message text, only the
    // fall-back and the variant.
    const Case cases[] = {
        {Iface::OpenDmx, "Failed to open Open DMX Usb", 0},
        {Iface::ProD2xx, "Open failed!", ProD2xx},
        {Iface::ProVcp, nullptr, ProVcp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.iface));
        // Each round starts from a working choice, so the fall-back can be seen taking effect.
        console->Ferrant_Click();
        // ProVariant is reset so the check below shows what the failing handler itself set. Open
        // DMX leaves it at 0.
        console->ProVariant = 0;
        sim.messageBoxes().clear();
        choose(c.iface);
        EXPECT_EQ(console->Scelta, SceltaNone);
        EXPECT_EQ(console->ProVariant, c.variant);
        EXPECT_FALSE(tick()->isEnabled());
        EXPECT_EQ(legend()->Caption(), "none");
        EXPECT_EQ(legend()->ForeColor(), Red);
        EXPECT_EQ(settings().value(1), "6");
        const QStringList texts = boxTexts(sim);
        if (c.message) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.last(), c.message);
            // Every box shown in the round is a plain OK box titled "Lumivor" with no icon.
            for (const auto& s : sim.messageBoxes().shown()) {
                EXPECT_EQ(s.request.buttons, platform::MsgButtons::OKOnly);
                EXPECT_EQ(s.request.icon, platform::MsgIcon::None);
                EXPECT_EQ(s.request.title, "Lumivor");
            }
        }
    }
}

TEST_F(Interfaces, TheD2xxProSaysOkOnSuccess) {
    plugEverything();
    console->USB2_Click();
    EXPECT_EQ(boxTexts(sim).value(0), "Enttec USB DMX Pro ok!");
    // The widget found is the FTDI device at index 0.
    EXPECT_EQ(console->Selected_Device, 0);
}

// ---- The refresh fader and its keys ------------------------------------------------------------------

TEST_F(Interfaces, TheRefreshFaderSetsThePeriod) {
    console->Velleman_Click();
    console->Scroller1->letValue(25);
    EXPECT_EQ(console->OutputInterval, 25);
    EXPECT_EQ(tick()->interval(), 25);
    EXPECT_EQ(console->Label4[0]->Caption(), "25");

    k8062.device().clearCalls();
    sim.clock().advance(100);
    // With a 25 ms period, 100 ms gives 4 ticks of 64 channel calls each, so 256 calls.
    EXPECT_EQ(k8062.device().calls().size(), 4u * 64u);
}

TEST_F(Interfaces, TheKeysStepThePeriodWithinOneToAHundred) {
    struct Case {
        int from;
        bool up;
        int expected;
    };
    // The period is clamped to 1..100: down from 1 stays at 1, and up from 100 stays at 100.
    const Case cases[] = {{40, true, 41},   {40, false, 39}, {1, false, 1},
                          {100, true, 100}, {2, false, 1},   {99, true, 100}};
    // An interface must be chosen, because with none the keys change nothing (next test).
    console->Ferrant_Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        console->Scroller1->letValue(c.from);
        c.up ? console->SSCommand8_Click() : console->SSCommand7_Click();
        EXPECT_EQ(console->OutputInterval, c.expected);
        EXPECT_EQ(console->Scroller1->Value(), c.expected);
        EXPECT_EQ(tick()->interval(), c.expected);
    }
}

TEST_F(Interfaces, WithNoInterfaceTheRefreshControlsChangeNothing) {
    console->Dravik_Click();
    console->Scroller1->letValue(33);
    console->Nessuna_Click();

    console->SSCommand7_Click();
    console->SSCommand8_Click();
    console->Scroller1->letValue(80);
    // The 33 set before choosing no interface survives the keys and the fader.
    EXPECT_EQ(console->OutputInterval, 33);
    EXPECT_EQ(tick()->interval(), 33);
    EXPECT_FALSE(tick()->isEnabled());
}

// From no interface the refresh fader's handler ignores the Pro's period; the
// keys must still step from 40 ms, not from the period before.
TEST_F(Interfaces, TheSerialProFromNoInterfaceKeepsItsOwnPeriod) {
    plugEverything();
    console->Ferrant_Click();
    // A period of 1 is set under Ferrant so that a leftover value could not be mistaken for the
    // Pro's 40.
    console->Scroller1->letValue(1);
    console->Nessuna_Click();

    console->Entteccs_Click();
    ASSERT_EQ(console->Scelta, SceltaPro);
    EXPECT_EQ(console->OutputInterval, 40);
    // The step starts from the Pro's 40, giving 41, and the tick timer follows.
    console->SSCommand8_Click();
    EXPECT_EQ(console->OutputInterval, 41);
    EXPECT_EQ(tick()->interval(), 41);
}

} // namespace
