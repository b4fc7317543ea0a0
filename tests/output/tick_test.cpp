// The output tick: what one tick hands the Ferrant library and the K8062, the
// binding of the library, and a tick that comes while a tick is still running.

#include "console_fixture.h"

#include <QTemporaryDir>

#include <cstdlib>

using namespace testing_output;

namespace {

using Tick = ConsoleTest;

TEST_F(Tick, AFerrantTickHandsTheLibraryExactly512Bytes) {
    for (int i = 1; i <= OutputSlots; ++i)
        console->OutputLevels[std::size_t(i)] = std::uint8_t(i % 251 + 1);
    console->Ferrant_Click();
    ASSERT_EQ(quorvex.calls(), 0);
    sim.clock().advance(60);

    ASSERT_EQ(quorvex.calls(), 1);
    EXPECT_EQ(quorvex.command(), 4);
    ASSERT_EQ(quorvex.length(), 512);
    const std::vector<std::uint8_t> frame = quorvex.bytes();
    for (int i = 1; i <= OutputSlots; ++i)
        EXPECT_EQ(frame[std::size_t(i - 1)], i % 251 + 1) << "byte " << i;
    for (int i = OutputSlots + 1; i <= 512; ++i)
        EXPECT_EQ(frame[std::size_t(i - 1)], 0) << "byte " << i;

    // Every period, with whatever the buffer holds then.
    console->OutputLevels[3] = 0;
    sim.clock().advance(120);
    EXPECT_EQ(quorvex.calls(), 3);
    EXPECT_EQ(quorvex.bytes()[2], 0);
}

TEST_F(Tick, AK8062TickSetsTheSixtyFourChannelsInOrder) {
    for (int c = 1; c <= 64; ++c)
        console->OutputLevels[std::size_t(c)] = std::uint8_t(255 - c);
    console->OutputLevels[65] = 99; // beyond the console's channels: not sent
    console->Velleman_Click();
    k8062.device().clearCalls();
    sim.clock().advance(40);

    using Call = platform::k8062::Call;
    std::vector<Call> expected;
    for (int c = 1; c <= 64; ++c)
        expected.push_back({Call::Kind::Data, c, 255 - c});
    EXPECT_EQ(k8062.device().calls(), expected);
}

TEST_F(Tick, AFerrantLibraryThatCannotBeBoundFallsBackToNone) {
    struct Case {
        const char* path;
        const char* named; // what the message must name
    };
    const Case cases[] = {
        {"/nonexistent/libquorvex.so", "libquorvex.so"},
        {FAKE_NOENTRY_PATH, "FerrantCommand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        output::ScopedFerrantLibrary missing{QStringList{QString::fromLatin1(c.path)}};
        sim.messageBoxes().clear();
        console->Ferrant_Click();
        sim.clock().advance(60);

        ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
        EXPECT_TRUE(boxTexts(sim)[0].contains(QLatin1String(c.named))) << boxTexts(sim)[0];
        EXPECT_EQ(console->Scelta, SceltaNone);
        EXPECT_FALSE(tick()->isEnabled());
        EXPECT_EQ(legend()->Caption(), "none");
        EXPECT_EQ(settings().value(1), "6");

        sim.clock().advance(600);
        EXPECT_EQ(sim.messageBoxes().shown().size(), 1u);
    }
}

// The real library, with no Ferrant device to find.
TEST_F(Tick, TheQuorvexLibraryIsBoundByName) {
    QTemporaryDir noDevices;
    ASSERT_TRUE(noDevices.isValid());
    qputenv("QUORVEX_DEVICE_DIR", noDevices.path().toLocal8Bit());
    output::ScopedFerrantLibrary real{QStringList{QStringLiteral(QUORVEX_LIBRARY_PATH)}};

    console->Ferrant_Click();
    sim.clock().advance(600);
    EXPECT_TRUE(real.library().bound());
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_EQ(console->Scelta, SceltaFerrant);
    EXPECT_TRUE(tick()->isEnabled());
    qunsetenv("QUORVEX_DEVICE_DIR");
}

// A driver's message box runs the message loop; a tick that arrives then (here
// called straight from inside the device) must not send a second frame in the
// middle of the first.
TEST_F(Tick, ATickInsideATickSendsNothing) {
    struct Reentering : platform::k8062::SimulatedDevice {
        Lumivor* console = nullptr;
        int inner = 0;
        void setData(int32_t channel, int32_t level) override {
            if (channel == 1 && console && inner++ == 0) console->HiResTimer20_Timer();
            SimulatedDevice::setData(channel, level);
        }
    } device;
    device.console = console.get();
    platform::k8062::setBackend(&device);
    console->Velleman_Click();
    device.clearCalls();
    console->HiResTimer20_Timer();
    EXPECT_EQ(device.calls().size(), 64u);
    // The guard is down again afterwards.
    console->HiResTimer20_Timer();
    EXPECT_EQ(device.calls().size(), 128u);
    platform::k8062::setBackend(&k8062.device());
}

} // namespace

namespace {

// Every FTDI call of a tick shares one budget (30 ms), so a chip that takes
// nothing costs a frame that, not one time-out per call; outside the tick a
// call may take the default 500 ms. The figures are those the chip library
// is handed.
TEST_F(Tick, TheFtdiCallsOfATickShareOneBudget) {
    struct Case {
        const char* name;
        QAction* Lumivor::*item;
        std::size_t callsPerTick;
    };
    const Case cases[] = {
        {"Open DMX USB", &Lumivor::USB, 4},
        {"DMX USB Pro (D2XX)", &Lumivor::USB2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ftdi.bus().reset();
        ftdi.bus().addProWidget();
        (console.get()->*c.item)->trigger();
        for (const auto& call : ftdi.bus().calls())
            if (call.function == "FT_Write") EXPECT_EQ(call.timeoutMs, 500u) << call.text();

        ftdi.bus().clearCalls();
        sim.clock().advance(console->HiResTimer20->interval());
        ASSERT_EQ(ftdi.bus().calls().size(), c.callsPerTick);
        for (const auto& call : ftdi.bus().calls()) {
            EXPECT_GE(call.timeoutMs, 1u) << call.text();
            EXPECT_LE(call.timeoutMs, 30u) << call.text();
        }
        console->Nessuna_Click();
    }

    // A first call that takes the whole budget leaves the least to the rest.
    ftdi.bus().reset();
    ftdi.bus().addDevice();
    console->USB->trigger();
    ftdi.bus().clearCalls();
    ftdi.bus().setCallTime("FT_SetBreakOn", 35);
    sim.clock().advance(console->HiResTimer20->interval());
    const auto& calls = ftdi.bus().calls();
    ASSERT_EQ(calls.size(), 4u);
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].timeoutMs, 1u) << calls[i].text();
}

} // namespace

namespace {

// The box of a stalled device, shown by the tick on this thread, runs the
// message loop: the operator's choice of an interface there stands, and the
// interrupted tick touches no device after it.
TEST_F(Tick, AnInterfaceChosenAtAStalledDevicesBoxStands) {
    struct Case {
        const char* name;
        QAction* Lumivor::*device;
        const char* box;
        QAction* Lumivor::*chosenAtTheBox;
        std::uint8_t scelta;
    };
    const Case cases[] = {
        {"Open DMX USB, none chosen", &Lumivor::USB, "Write Start Code Failed!", &Lumivor::Nessuna,
         SceltaNone},
        {"DMX USB Pro (D2XX), chosen again", &Lumivor::USB2, "Closed 1", &Lumivor::USB2, SceltaPro},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ftdi.bus().reset();
        auto& dev = ftdi.bus().addProWidget();
        (console.get()->*c.device)->trigger();
        dev.cutWrites(0, -1);
        std::size_t callsAtTheBox = 0;
        sim.messageBoxes().setWhileOpen([&](const platform::MessageBoxRequest& box) {
            if (box.text != QString::fromLatin1(c.box)) return;
            sim.messageBoxes().setWhileOpen({});
            dev.cutWrites(0, 0);
            (console.get()->*c.chosenAtTheBox)->trigger();
            callsAtTheBox = ftdi.bus().calls().size();
        });
        // A second of late frames, and one period more.
        sim.clock().advance(1000 + console->HiResTimer20->interval());
        ASSERT_NE(callsAtTheBox, 0u) << "no box";
        sim.messageBoxes().setWhileOpen({});

        EXPECT_EQ(console->Scelta, c.scelta);
        if (c.scelta == SceltaNone) {
            EXPECT_EQ(ftdi.bus().calls().size(), callsAtTheBox);
        } else {
            // The new opening's device gets whole frames from the next tick on.
            dev.clearWrites();
            sim.clock().advance(console->HiResTimer20->interval());
            ASSERT_EQ(dev.writes().size(), 1u);
            EXPECT_EQ(dev.writes()[0].size(), 518u);
        }
        console->Nessuna_Click();
    }
}

} // namespace
