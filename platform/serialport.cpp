/*
 * Parses settings strings, maps port numbers to device nodes and implements SerialPort on top of a
 * backend Connection. The simulated flag, the port map and the answer wait are process-wide,
 * shared by every SerialPort, and guarded by a mutex or an atomic. The backend is chosen when a
 * port opens, and every failing setter stores its reason in lastError_ and returns false.
 */
#include "platform/serialport.h"

#include "platform/serialport_backend.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>

namespace platform {
namespace serial {
namespace {

std::atomic<bool> simulated{false};
std::mutex mapMutex;
std::map<int, QString> portMap;
std::mutex waitMutex;
AnswerWait answerWait;

bool validPort(int port) {
    return port >= MinPort && port <= MaxPort;
}

} // namespace

std::optional<LineSettings> parseSettings(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    // toInt fails on empty or non-integer text such as "9600.5", and zero or negative rates are
    // rejected. For example, "9600,N,8,1" gives baud 9600, parity 'n', 8 data bits and 1 stop bit.
    if (!ok || s.baud <= 0) return std::nullopt;
    const QString parity = parts[1].trimmed().toLower();
    // The size check keeps multi-letter text such as "no" from passing as a substring of "noems".
    if (parity.size() != 1 || !QStringLiteral("noems").contains(parity)) return std::nullopt;
    s.parity = parity[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return std::nullopt;
    const QString stop = parts[3].trimmed();
    // Stop bits are matched as exact trimmed text, so "1.0" is rejected.
    if (stop == QLatin1String("1"))
        s.stopBits = 1;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = 1.5;
    else if (stop == QLatin1String("2"))
        s.stopBits = 2;
    else
        return std::nullopt;
    return s;
}

QString devicePath(int port) {
    if (!validPort(port)) return {};
    {
        std::lock_guard lock(mapMutex);
        // A mapped path takes precedence over the fixed numbering, and the lock is released before
        // the fixed name is formatted.
        if (auto it = portMap.find(port); it != portMap.end()) return it->second;
    }
    // For example, port 3 gives /dev/ttyUSB2 and port 12 gives /dev/ttyACM3.
    return port <= 8 ? QStringLiteral("/dev/ttyUSB%1").arg(port - 1)
                     : QStringLiteral("/dev/ttyACM%1").arg(port - 9);
}

void mapPort(int port, const QString& path) {
    if (!validPort(port)) return;
    std::lock_guard lock(mapMutex);
    portMap[port] = path;
}

void clearPortMap() {
    std::lock_guard lock(mapMutex);
    portMap.clear();
}

void useSimulated(bool on) {
    // The ports are emptied before the flag turns on; turning the flag off leaves the simulated
    // ports as they are.
    if (on) resetSimulatedPorts();
    simulated = on;
}

bool usingSimulated() {
    return simulated;
}

void setAnswerWait(AnswerWait wait) {
    std::lock_guard lock(waitMutex);
    answerWait = std::move(wait);
}

} // namespace serial

SerialPort::SerialPort(QObject* parent) : QObject(parent) {}

SerialPort::~SerialPort() = default;

bool SerialPort::fail(const QString& why) {
    lastError_ = why;
    return false;
}

bool SerialPort::setCommPort(int port) {
    if (PortOpen()) return fail(QStringLiteral("Port already open"));
    if (port < serial::MinPort || port > serial::MaxPort) return fail(QStringLiteral("Invalid port number"));
    port_ = port;
    return true;
}

bool SerialPort::setPortOpen(bool open) {
    if (open == PortOpen()) return true;
    if (!open) {
        // Destroying the connection is what closes the backend port.
        connection_.reset();
        return true;
    }
    const auto settings = serial::parseSettings(settings_); // always valid: checked when set
    QString error;
    // A port that is already open keeps its backend even if the simulated flag changes later.
    connection_ = serial::usingSimulated() ? serial::openSimulated(port_, *settings, &error)
                                           : serial::openDevice(serial::devicePath(port_), *settings, &error);
    if (!connection_) return fail(error);
    return true;
}

int SerialPort::InBufferCount() {
    return connection_ ? connection_->bytesWaiting() : 0;
}

QByteArray SerialPort::Input() {
    return connection_ ? connection_->readAll() : QByteArray();
}

bool SerialPort::setOutput(const QByteArray& bytes) {
    if (!connection_) return fail(QStringLiteral("Port is not open"));
    switch (connection_->write(bytes)) {
    case serial::WriteResult::Taken:
        return true;
    case serial::WriteResult::Busy:
        return fail(QStringLiteral("The device is not taking output"));
    case serial::WriteResult::Failed:
        // Falls through to the shared "Write failed" return after the switch.
        break;
    }
    return fail(QStringLiteral("Write failed"));
}

void SerialPort::waitForAnswer(int ms) {
    serial::AnswerWait wait;
    {
        std::lock_guard lock(serial::waitMutex);
        // Copied under the lock and called outside it, so a long wait or a wait that calls
        // setAnswerWait does not hold waitMutex.
        wait = serial::answerWait;
    }
    if (wait)
        wait(*this, ms);
    else if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool SerialPort::setSettings(const QString& settings) {
    const auto parsed = serial::parseSettings(settings);
    if (!parsed) return fail(QStringLiteral("Invalid settings"));
    // While the port is closed, only parsing is checked. settings_ changes only after both checks
    // pass, so a refusal keeps the old string.
    if (connection_ && !connection_->apply(*parsed))
        return fail(QStringLiteral("The port refused the settings"));
    settings_ = settings;
    return true;
}

} // namespace platform
