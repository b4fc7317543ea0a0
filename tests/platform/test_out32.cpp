/*
 * Tests the parallel-port output layer: the simulated backend that logs Out32 writes and portWait
 * calls, the mapping of an I/O address to a legacy base and its data or control register, the
 * search of the kernel's parport tree for a base address, and PpdevBackend, which opens the
 * matching ppdev node through a ParportIo. ProcTree fakes the proc tree in a temporary directory.
 * RecordingIo logs device calls into a Log the test owns, so the log outlives the backend and
 * shows what its destruction does.
 */
#include "platform/out32.h"
#include "platform/out32_ppdev.h"
#include "platform/out32_sim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using platform::lpt::PortEvent;
using platform::lpt::PortRegister;
using platform::lpt::Register;

// Writes and waits share one event list in call order, while writes() keeps only the address and
// byte of each write.
TEST(Out32Simulation, RecordsWritesAndWaitsInOrder) {
    platform::lpt::ScopedSimulation sim;
    EXPECT_EQ(&platform::lpt::backend(), &sim.port());

    platform::Out32(0x378, 200);
    platform::portWait(50);
    platform::Out32(0x3BC + 2, 0);
    platform::portWait(20);
    platform::Out32(0x278, 0x1FF); // only the low byte reaches the port

    const std::vector<PortEvent> expected = {
        PortEvent::write(0x378, 200), PortEvent::wait(50),           PortEvent::write(0x3BE, 0),
        PortEvent::wait(20),          PortEvent::write(0x278, 0xFF),
    };
    EXPECT_EQ(sim.port().events(), expected);
    EXPECT_EQ(sim.port().writes(),
              (std::vector<std::pair<uint16_t, uint8_t>>{{0x378, 200}, {0x3BE, 0}, {0x278, 0xFF}}));
}

// Only base+0 (data) and base+2 (control) of 0x278, 0x378 and 0x3BC decode. base+1 and base+3,
// other ports such as 0x2F8, and both ends of the range give nullopt.
TEST(Out32Ppdev, DecodesOnlyDataAndControlOfTheLegacyPorts) {
    struct Case {
        uint16_t address;
        std::optional<PortRegister> expected;
    };
    const Case cases[] = {
        {0x278, PortRegister{0x278, Register::Data}},
        {0x27A, PortRegister{0x278, Register::Control}},
        {0x378, PortRegister{0x378, Register::Data}},
        {0x37A, PortRegister{0x378, Register::Control}},
        {0x3BC, PortRegister{0x3BC, Register::Data}},
        {0x3BE, PortRegister{0x3BC, Register::Control}},
        {0x379, std::nullopt}, // status register: read-only
        {0x37B, std::nullopt},
        {0x3BD, std::nullopt},
        {0x2F8, std::nullopt},
        {0, std::nullopt},
        {0xFFFF, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::lpt::decodeAddress(c.address), c.expected) << std::hex << c.address;
}

namespace {

// A fake /proc/sys/dev/parport tree.
struct ProcTree {
    ProcTree() { EXPECT_TRUE(dir.isValid()); }
    std::filesystem::path root() const { return dir.path().toStdString(); }
    // Writes name/base-addr the way the kernel lists it; the tests put the base in decimal as the
    // first tab-separated field.
    void port(const std::string& name, const std::string& baseAddr) {
        std::filesystem::create_directories(root() / name);
        std::ofstream(root() / name / "base-addr") << baseAddr;
    }
    QTemporaryDir dir;
};

// Stands in for the ppdev calls and logs them.
struct RecordingIo : platform::lpt::ParportIo {
    struct Log {
        std::vector<std::string> opened;
        std::vector<std::string> writes; // "<handle> data|control <value>"
        std::vector<int> closed;
        bool openFails = false;
    };
    // Holds the log by reference so the test can read it after the backend that owns this object
    // is destroyed.
    explicit RecordingIo(Log& log) : log(log) {}
    int open(const std::string& path) override {
        log.opened.push_back(path);
        // Handles count opens from 11, so the first device opened is handle 11, and -1 marks a
        // failed open.
        return log.openFails ? -1 : static_cast<int>(log.opened.size()) + 10;
    }
    void writeData(int h, uint8_t v) override {
        log.writes.push_back(std::to_string(h) + " data " + std::to_string(v));
    }
    void writeControl(int h, uint8_t v) override {
        log.writes.push_back(std::to_string(h) + " control " + std::to_string(v));
    }
    void close(int h) override { log.closed.push_back(h); }
    Log& log;
};

} // namespace

// 888, 632 and 956 are 0x378, 0x278 and 0x3BC. 0x3BC appears in both parport3 and parport10, and 3
// is expected, so ports are compared by number rather than by name, where parport10 sorts first.
// No entry holds 760 (0x2F8), and a missing root finds nothing.
TEST(Out32Ppdev, FindsThePortByTheKernelsBaseAddress) {
    ProcTree proc;
    proc.port("parport0", "888\t1912\n");
    proc.port("parport1", "632\t0\n");
    proc.port("parport10", "956\t-1\n");
    proc.port("parport3", "956\t1980\n"); // same base twice: the lowest number wins
    proc.port("parport4", "garbage\n");
    proc.port("default", "888\n");
    proc.port("parportx", "632\n");

    EXPECT_EQ(platform::lpt::findParport(proc.root(), 0x378), 0);
    EXPECT_EQ(platform::lpt::findParport(proc.root(), 0x278), 1);
    EXPECT_EQ(platform::lpt::findParport(proc.root(), 0x3BC), 3);
    EXPECT_EQ(platform::lpt::findParport(proc.root(), 0x2F8), std::nullopt);
    EXPECT_EQ(platform::lpt::findParport(proc.root() / "missing", 0x378), std::nullopt);
}

TEST(Out32Ppdev, WritesReachTheMatchedDeviceWhichStaysClaimed) {
    ProcTree proc;
    proc.port("parport2", "888\t1912\n");
    RecordingIo::Log log;
    {
        // Only parport2 exists, with base 0x378, so its node under /devdir is the one opened.
        platform::lpt::PpdevBackend ports({proc.root(), "/devdir"}, std::make_unique<RecordingIo>(log));
        ports.write(0x378, 7);
        ports.write(0x37A, 0);
        ports.write(0x37A, 1);
        ports.write(0x379, 5); // status register: nothing
        ports.write(0x123, 5); // unknown address: nothing
        ports.write(0x278, 5); // no such port on this machine: nothing
        ports.write(0x278, 6);
        ports.write(0x378, 8);
        // Still claimed inside the scope: nothing is closed until the backend is destroyed.
        EXPECT_TRUE(log.closed.empty());
    }
    // One open served all four writes to 0x378 and 0x37A. The writes to 0x278 opened nothing
    // because no port has that base.
    EXPECT_EQ(log.opened, (std::vector<std::string>{"/devdir/parport2"}));
    EXPECT_EQ(log.writes,
              (std::vector<std::string>{"11 data 7", "11 control 0", "11 control 1", "11 data 8"}));
    EXPECT_EQ(log.closed, std::vector<int>{11});
}

TEST(Out32Ppdev, PortThatCannotBeOpenedWritesNothingAndIsTriedOnce) {
    ProcTree proc;
    proc.port("parport0", "888\t1912\n");
    RecordingIo::Log log;
    log.openFails = true;
    {
        platform::lpt::PpdevBackend ports({proc.root(), "/devdir"}, std::make_unique<RecordingIo>(log));
        // The open is attempted once and not retried, so no write goes out. Nothing is closed
        // because nothing was opened.
        for (int i = 0; i < 3; ++i)
            ports.write(0x378, 1);
    }
    EXPECT_EQ(log.opened.size(), 1u);
    EXPECT_TRUE(log.writes.empty());
    EXPECT_TRUE(log.closed.empty());
}

TEST(Out32Ppdev, RealDeviceCallsOnAFileThatIsNoPortWriteNothing) {
    // A plain file opens but refuses the claim, like a node without ppdev.
    ProcTree proc;
    proc.port("parport0", "888\t1912\n");
    std::filesystem::create_directories(proc.root() / "dev");
    std::ofstream(proc.root() / "dev" / "parport0") << "";
    // makePpdevIo uses the real device calls, here against an empty regular file in place of the
    // node.
    platform::lpt::PpdevBackend ports({proc.root(), proc.root() / "dev"}, platform::lpt::makePpdevIo());
    ports.write(0x378, 42);
    ports.write(0x37A, 1);
    // The node is still empty afterwards, so neither write landed as file data.
    std::ifstream node(proc.root() / "dev" / "parport0");
    EXPECT_EQ(node.peek(), std::ifstream::traits_type::eof());
}
