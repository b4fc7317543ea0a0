/*
 * Exercises platform::SerialPort against a real pseudo-terminal and against simulated ports, plus
 * the serial layer's port-number paths and settings-string parser. The PtyPort fixture opens a pty
 * pair and maps comm port 3 to the slave's device name, so SerialPort opens the slave while the
 * test writes and reads the master end. The SimPorts tests instead drive per-number state through
 * serial::simPort (presence, busy, scripted answers, counters). The simulation switch and the port
 * map are shared global state, so each test sets them up and resets them in its setup and
 * teardown.
 */
#include "output/procodec.h"
#include "platform/serialport.h"
#include "platform/serialport_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using platform::SerialPort;
namespace serial = platform::serial;

namespace {

// Each int is narrowed to a char, so values above 0x7F, such as 0xE7, keep their byte value
// without char literals.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// A pseudo-terminal pair; port 3 is mapped to its slave side.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulation switch is global; turning it off makes SerialPort open the device node
        // mapped below.
        serial::useSimulated(false);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // A mapping overrides the fixed path for port 3, so it names the slave's pts node instead
        // of a USB device.
        serial::mapPort(3, QString::fromLocal8Bit(ttyname(slave)));
        port.setCommPort(3);
    }
    void TearDown() override {
        // The port is closed while its pty still exists, and the map is cleared so port 3 does not
        // point at a stale pts path in later tests.
        port.setPortOpen(false);
        serial::clearPortMap();
        ::close(slave);
        ::close(master);
    }

    // Waits (bounded) until the slave side has at least n bytes waiting.
    bool waitForInput(int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The poll with a 10 ms timeout works as a sleep that wakes early when data arrives; the 5
        // s deadline makes the test fail instead of hanging.
        while (port.InBufferCount() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{slave, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return true;
    }

    // Reads n bytes from the master side (bounded wait).
    QByteArray readMaster(int n) {
        QByteArray got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // It reads in chunks until n bytes arrive or time runs out and returns what it got, so a
        // short read shows up as a mismatch rather than a hang.
        while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[1024];
                const ssize_t r = ::read(master, buf, sizeof buf);
                if (r > 0) got.append(buf, r);
            }
        }
        return got;
    }

    int master = -1;
    int slave = -1;
    SerialPort port;
};

} // namespace

TEST_F(PtyPort, OpensRawAndPassesBytesUnchangedBothWays) {
    ASSERT_TRUE(port.setPortOpen(true)) << port.lastError().toStdString();
    ASSERT_TRUE(port.PortOpen());

    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    // These checks together mean raw 8N1 at 9600: no line editing, echo, signal keys, output
    // processing, CR/NL translation or software flow control.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));

    // Line ends, flow-control and signal characters, delimiters, NUL.
    const QByteArray out = bytes({0x7E, 0x06, 0x0A, 0x0D, 0x00, 0x11, 0x13, 0x03, 0x04, 0x7F, 0xFF, 0xE7});
    ASSERT_TRUE(port.setOutput(out));
    // An exact match proves that no byte was translated or dropped, for example 0x0A not turned
    // into 0x0D 0x0A.
    EXPECT_EQ(readMaster(out.size()), out);

    const QByteArray in = bytes({0x7E, 0x0A, 0x0D, 0x0A, 0x03, 0x1A, 0x11, 0x00, 0xE7});
    ASSERT_EQ(::write(master, in.constData(), static_cast<size_t>(in.size())), in.size());
    ASSERT_TRUE(waitForInput(in.size()));
    EXPECT_EQ(port.InBufferCount(), in.size());
    // Input drains the buffer, so the count falls to 0 afterwards.
    EXPECT_EQ(port.Input(), in);
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_TRUE(port.Input().isEmpty()); // nothing waiting: returns at once
}

TEST_F(PtyPort, OpenPortIsExclusiveAndKeepsItsNumber) {
    ASSERT_TRUE(port.setPortOpen(true));
    SerialPort second;
    second.setCommPort(3);
    // A second SerialPort on the same number is refused while the first holds it.
    EXPECT_FALSE(second.setPortOpen(true));
    EXPECT_FALSE(second.PortOpen());
    EXPECT_FALSE(second.lastError().isEmpty());

    // The number cannot change under an open port.
    EXPECT_FALSE(port.setCommPort(5));
    EXPECT_EQ(port.CommPort(), 3);
    EXPECT_TRUE(port.setPortOpen(false));
    EXPECT_TRUE(port.setPortOpen(false)); // closing a closed port: no effect
    // Once the first closes, the same device opens for the second.
    EXPECT_TRUE(second.setPortOpen(true));

    // Settings apply to the open port (a pty keeps speed and stop bits; it
    // forces 8 data bits without parity).
    ASSERT_TRUE(second.setSettings(QStringLiteral("115200,n,8,2")));
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
}

TEST(SerialPortLayer, MissingPortsFailQuietly) {
    serial::useSimulated(false);
    // Every call on a port that failed to open returns false, 0 or empty instead of throwing.
    serial::mapPort(4, QStringLiteral("/nonexistent/ttyLUMIVOR"));
    SerialPort port;
    ASSERT_TRUE(port.setCommPort(4));
    EXPECT_FALSE(port.setPortOpen(true));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_TRUE(port.Input().isEmpty());
    EXPECT_FALSE(port.setOutput(QByteArray("x")));
    serial::mapPort(4, QStringLiteral("/dev/null")); // exists, but no serial port
    EXPECT_FALSE(port.setPortOpen(true));
    serial::clearPortMap();

    // Only numbers 1 to 16 are accepted; a refused number leaves 4 in place.
    EXPECT_FALSE(port.setCommPort(0));
    EXPECT_FALSE(port.setCommPort(17));
    EXPECT_EQ(port.CommPort(), 4);
}

// Ports 1 to 8 name ttyUSB0 to ttyUSB7 and 9 to 16 name ttyACM0 to ttyACM7 (port 9 gives index 0);
// numbers outside 1 to 16 give an empty path.
TEST(SerialPortLayer, PortNumbersNameFixedDeviceNodes) {
    serial::clearPortMap();
    struct Case {
        int port;
        const char* path;
    } cases[] = {{1, "/dev/ttyUSB0"},
                 {8, "/dev/ttyUSB7"},
                 {9, "/dev/ttyACM0"},
                 {16, "/dev/ttyACM7"},
                 {0, ""},
                 {17, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(serial::devicePath(c.port), QString::fromLatin1(c.path)) << c.port;
    serial::mapPort(2, QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(serial::devicePath(2), QStringLiteral("/dev/pts/9"));
    serial::clearPortMap();
    EXPECT_EQ(serial::devicePath(2), QStringLiteral("/dev/ttyUSB1"));
}

// Spaces around fields are allowed and the parity letter is lowercased ("E" gives 'e'); a missing
// field, unknown parity, 9 data bits, zero baud or 3 stop bits give nullopt.
TEST(SerialPortLayer, SettingsStrings) {
    using LS = serial::LineSettings;
    struct Case {
        const char* text;
        std::optional<LS> expected;
    } cases[] = {
        {"9600,n,8,1", LS{9600, 'n', 8, 1}},
        {"115200, E ,7,2", LS{115200, 'e', 7, 2}},
        {"250000,m,8,1.5", LS{250000, 'm', 8, 1.5}},
        {"9600,n,8", std::nullopt},
        {"9600,x,8,1", std::nullopt},
        {"9600,n,9,1", std::nullopt},
        {"0,n,8,1", std::nullopt},
        {"9600,n,8,3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial::parseSettings(QString::fromLatin1(c.text)), c.expected) << c.text;

    SerialPort port;
    EXPECT_EQ(port.Settings(), QStringLiteral("9600,n,8,1"));
    // A rejected string leaves the previous settings unchanged.
    EXPECT_FALSE(port.setSettings(QStringLiteral("fast")));
    EXPECT_EQ(port.Settings(), QStringLiteral("9600,n,8,1"));
}

class SimPorts : public ::testing::Test {
protected:
    void SetUp() override { serial::useSimulated(true); }
    void TearDown() override { serial::useSimulated(false); }
};

TEST_F(SimPorts, OnlyPresentFreePortsOpen) {
    serial::simPort(3).present = true;
    serial::simPort(5).present = true;
    serial::simPort(5).busy = true;
    SerialPort port;
    int opened = 0;
    // Of all 16 numbers only 3 opens: 5 is present but busy and the rest are absent.
    for (int p = 1; p <= 16; ++p) {
        port.setCommPort(p);
        port.setPortOpen(true);
        if (port.PortOpen()) {
            ++opened;
            EXPECT_EQ(p, 3);
            port.setPortOpen(false);
        }
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(serial::simPort(3).openCount, 1);
    EXPECT_EQ(serial::simPort(3).closeCount, 1);
    EXPECT_FALSE(serial::simPort(3).open);
}

TEST_F(SimPorts, ProWidgetAnswersTheSerialNumberRequest) {
    auto& sim = serial::simPort(5);
    sim.present = true;
    // The reply at 231 carries this number least significant byte first, 78 56 34 12, between a
    // four-byte header and the trailing 0xE7.
    sim.answerAsProWidget(0x12345678);
    sim.pushInput(QByteArray("stale"));

    SerialPort port;
    port.setCommPort(5);
    ASSERT_TRUE(port.setPortOpen(true));
    // Reading the stale bytes first empties the buffer, so the count of 9 below is the answer
    // alone.
    EXPECT_EQ(port.Input(), QByteArray("stale"));
    const pro::Bytes request = pro::serialNumberRequest();
    ASSERT_TRUE(port.setOutput(QByteArray(reinterpret_cast<const char*>(request.data()), 6)));
    EXPECT_EQ(port.InBufferCount(), 9);
    EXPECT_EQ(port.Input(), bytes({0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7}));

    // Output messages are recorded and not answered.
    const pro::Bytes output = pro::encode(pro::LABEL_DMX_OUT, pro::Bytes(258, 0));
    // 263 is the 258 payload bytes plus 5 framing bytes.
    ASSERT_TRUE(port.setOutput(QByteArray(reinterpret_cast<const char*>(output.data()), 263)));
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(sim.writes.size(), 2);
    // written() joins both writes: 6 + 263 = 269 bytes.
    EXPECT_EQ(sim.written().size(), 6 + 263);
    // No settings were set, so the simulated port still holds the defaults.
    EXPECT_EQ(sim.settings, serial::LineSettings{});

    sim.failWrites = true;
    EXPECT_FALSE(port.setOutput(QByteArray("x")));
}
