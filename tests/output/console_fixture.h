#pragma once
// A console on the simulated services and simulated output devices, in a
// fresh working directory, never shown. The Ferrant library is the recording
// stand-in unless a test says otherwise.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "output/ferrant.h"
#include "output/opendmx.h"
#include "platform/ftd2xx_sim.h"
#include "platform/hirestimer.h"
#include "platform/k8062_sim.h"
#include "platform/out32_sim.h"
#include "platform/serialport_sim.h"
#include "platform/simulatedservices.h"
#include "tests/support/colours.h"
#include "tests/support/messageboxes.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace testing_output {

// What the recording stand-in of the USB-DMX library was handed. It is the
// same loaded library that the console binds.
class FakeQuorvex {
public:
    FakeQuorvex() : handle_(dlopen(FAKE_QUORVEX_PATH, RTLD_NOW)) { call<void>("fake_reset"); }
    int calls() { return call<int>("fake_calls"); }
    std::int32_t command() { return call<std::int32_t>("fake_last_command"); }
    std::int32_t length() { return call<std::int32_t>("fake_last_length"); }
    std::vector<std::uint8_t> bytes() {
        const auto* p = call<const std::uint8_t*>("fake_last_bytes");
        return std::vector<std::uint8_t>(p, p + length());
    }
    // The first n bytes handed over by every call so far, in order.
    std::vector<std::vector<std::uint8_t>> frames(std::size_t n) {
        std::vector<std::vector<std::uint8_t>> all;
        const int count = call<int>("fake_frame_count");
        auto frame = reinterpret_cast<const std::uint8_t* (*)(int)>(dlsym(handle_, "fake_frame"));
        if (!frame) throw std::runtime_error("fake_frame");
        for (int i = 0; i < count; ++i)
            all.emplace_back(frame(i), frame(i) + n);
        return all;
    }

private:
    template <typename R> R call(const char* name) {
        auto f = reinterpret_cast<R (*)()>(dlsym(handle_, name));
        if (!f) throw std::runtime_error(name);
        return f();
    }
    void* handle_;
};

// Switches the serial ports to the simulated ones for its lifetime.
struct SimulatedSerial {
    SimulatedSerial() { platform::serial::useSimulated(true); }
    ~SimulatedSerial() { platform::serial::useSimulated(false); }
};

struct ConsoleTest : ::testing::Test {
    platform::SimulatedServices sim;
    platform::k8062::ScopedSimulation k8062;
    platform::lpt::ScopedSimulation lpt;
    platform::ftdi::ScopedSimulation ftdi;
    SimulatedSerial serial;
    output::ScopedFerrantLibrary ferrant{QStringList{QStringLiteral(FAKE_QUORVEX_PATH)}};
    FakeQuorvex quorvex;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    ConsoleTest() {
        // The names the console reset gives the settings and chase files.
        console->SettingsFileName = QStringLiteral("MemoFile");
        console->ChaseFileName = QStringLiteral("Chasefile");
        console->LptNumber = 2;
        console->LptBase = 0x378;
    }
    ~ConsoleTest() override {
        // The Open DMX USB driver's state outlives the console; leave it closed for the next test.
        if (OpenDmxIsOpen) OpenDmxClose();
        console.reset();
    }

    // The values of the settings file, as written; empty when there is none.
    static QStringList settings() {
        QFile f(QStringLiteral("MemoFile"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).trimmed().split(QLatin1Char(','));
    }
    static void removeSettings() { QFile::remove(QStringLiteral("MemoFile")); }

    Legend* legend() const { return console->Label2[54]; }
    platform::HiResTimer* tick() const { return console->HiResTimer20; }
};

} // namespace testing_output
