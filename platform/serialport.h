#pragma once
// The serial port the DMX USB Pro's virtual COM port is reached through, with
// the properties of the serial control the console drives: a port number,
// an open state, the bytes waiting, Input and Output, and a settings string.
//
// Failures never throw: a setter that fails returns false, leaves the port as
// it was and keeps the reason in lastError(); the console ignores them and
// tests PortOpen() after an attempt to open.
//
// Port numbers 1..16 name device nodes, fixed so a stored number keeps naming
// the same node:
//   1..8   /dev/ttyUSB0 .. /dev/ttyUSB7   (USB serial chips such as the Pro's FTDI)
//   9..16  /dev/ttyACM0 .. /dev/ttyACM7   (USB modem-class devices)
// platform::serial::mapPort(n, path) sends port n to any other node (tests use
// a pseudo-terminal); platform::serial::useSimulated(true) sends every port to
// the simulated ports of serialport_sim.h instead. Which backend a port uses
// is decided when it opens.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class SerialPort;

namespace serial {

inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 16;
inline constexpr const char* DefaultSettings = "9600,n,8,1";

// Line settings of a settings string "baud,parity,data,stop":
// parity n, o, e, m or s (either case); data bits 5..8; stop bits 1, 1.5 or 2.
struct LineSettings {
    int baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    double stopBits = 1;
    bool operator==(const LineSettings&) const = default;
};
// Nothing when the text is not a valid settings string.
std::optional<LineSettings> parseSettings(const QString& text);

enum class WriteResult {
    Taken,  // the message goes out whole (its end may follow at the next write)
    Busy,   // the device is not taking bytes now: the message was not taken at all
    Failed, // the port failed
};

// An open port as a backend provides it.
class Connection {
public:
    virtual ~Connection() = default;
    virtual int bytesWaiting() = 0;
    virtual QByteArray readAll() = 0;
    // One message, whole or not at all; never waits for the device.
    virtual WriteResult write(const QByteArray& bytes) = 0;
    virtual bool apply(const LineSettings& settings) = 0;
};

// The device node of port n (1..16): the mapped path, else the fixed one;
// empty for other numbers.
QString devicePath(int port);
void mapPort(int port, const QString& path);
void clearPortMap();

void useSimulated(bool on); // on: the simulated ports, emptied first
bool usingSimulated();

// The wait for a device's answer to a request just written: the real one
// sleeps ms, whatever arrives. A test installs one that returns once its far
// end has answered; an empty one puts the real one back.
using AnswerWait = std::function<void(SerialPort& port, int ms)>;
void setAnswerWait(AnswerWait wait);

} // namespace serial

class SerialPort : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CommPort READ CommPort WRITE setCommPort)
    Q_PROPERTY(bool PortOpen READ PortOpen WRITE setPortOpen)
    Q_PROPERTY(int InBufferCount READ InBufferCount)
    Q_PROPERTY(QString Settings READ Settings WRITE setSettings)

public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    int CommPort() const { return port_; }
    // 1..16, only while the port is closed.
    bool setCommPort(int port);

    bool PortOpen() const { return connection_ != nullptr; }
    // true opens port CommPort raw at the line settings; false closes it.
    // Asking for the state it already has changes nothing and succeeds.
    bool setPortOpen(bool open);

    // Bytes received and not yet read; 0 while closed.
    int InBufferCount();
    // Reads and removes every byte waiting, one char per byte; empty while
    // closed or when nothing waits. Never blocks.
    QByteArray Input();
    // Writes the bytes unchanged, as one message that goes out whole or not
    // at all, without waiting for the device: when it takes only the
    // beginning, the rest goes out first at the next Output. False when the
    // message was not taken: the port is closed or failed, or the device is
    // not taking bytes now (lastError() says which).
    bool setOutput(const QByteArray& bytes);
    // Gives a device ms to answer what was just written (see serial::setAnswerWait).
    void waitForAnswer(int ms);

    QString Settings() const { return settings_; }
    // A valid settings string; applied at once when the port is open.
    bool setSettings(const QString& settings);

    QString lastError() const { return lastError_; }

private:
    bool fail(const QString& why);

    int port_ = 1;
    QString settings_ = QString::fromLatin1(serial::DefaultSettings);
    std::unique_ptr<serial::Connection> connection_;
    QString lastError_;
};

} // namespace platform
