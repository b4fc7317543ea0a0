// Serial ports on Linux device nodes through termios.
//
// A port is opened non-blocking (so a missing carrier never stalls the open),
// locked with flock so two users cannot share it, and set raw: no echo, no
// CR/LF or other translation, no software or hardware flow control, reads
// return at once with what is there.
//
// Writes never wait: a device that stops taking bytes must not hold up the
// caller (the output tick). Each write is one message, and a message goes out
// whole or not at all: when the kernel takes only its beginning, the rest is
// kept and goes out before anything else, at the next write; a message that
// comes while such a rest is still waiting, or while the kernel already holds
// more than a message's worth of earlier ones, is not taken.

#include "platform/serialport_backend.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform::serial {
namespace {

// How long closing may wait for the rest of a started message to go out.
constexpr int kCloseWaitMs = 50;

bool speedFor(int baud, speed_t* speed) {
    static constexpr struct {
        int baud;
        speed_t speed;
    } table[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
                 {150, B150},         {200, B200},         {300, B300},         {600, B600},
                 {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
                 {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
                 {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
                 {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                 {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                 {3500000, B3500000}, {4000000, B4000000}};
    for (const auto& entry : table) {
        if (entry.baud == baud) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

bool applyTo(int fd, const LineSettings& s) {
    speed_t speed;
    if (!speedFor(s.baud, &speed)) return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (s.dataBits) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    default:
        tio.c_cflag |= CS8;
        break;
    }
    switch (s.parity) {
    case 'o':
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 'e':
        tio.c_cflag |= PARENB;
        break;
    case 'm':
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 's':
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (s.stopBits > 1) // termios has no 1.5: it becomes 2
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

class TermiosConnection final : public Connection {
public:
    explicit TermiosConnection(int fd) : fd_(fd) {}
    ~TermiosConnection() override {
        // A message already begun goes out whole if the device takes it soon.
        // Then nothing left in the kernel's buffer may hold up the close (a
        // serial port waits up to 30 s for its output to drain).
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kCloseWaitMs);
        while (sendRest() == Rest::Waiting) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (wait <= 0) break;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(wait));
        }
        tcflush(fd_, TCOFLUSH);
        ::close(fd_);
    }

    int bytesWaiting() override {
        int n = 0;
        return ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
    }

    QByteArray readAll() override {
        QByteArray bytes;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return bytes; // 0, EAGAIN or a failure: nothing more now
        }
    }

    WriteResult write(const QByteArray& bytes) override {
        switch (sendRest()) {
        case Rest::Failed:
            return WriteResult::Failed;
        case Rest::Waiting:
            return WriteResult::Busy;
        case Rest::None:
            break;
        }
        // Bytes still queued in the kernel are older levels: a new message
        // waits until at most about one earlier message is ahead of it, so
        // what goes out when the device reads again is the latest.
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > bytes.size()) return WriteResult::Busy;
        const ssize_t n = writeSome(bytes.constData(), bytes.size());
        if (n < 0) return WriteResult::Failed;
        if (n == 0) return WriteResult::Busy;
        rest_ = bytes.mid(n);
        return WriteResult::Taken;
    }

    bool apply(const LineSettings& settings) override { return applyTo(fd_, settings); }

private:
    enum class Rest { None, Waiting, Failed };

    // Bytes the kernel took now (0 when it has no room), or -1 on a failure.
    ssize_t writeSome(const char* data, qsizetype size) {
        for (;;) {
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }

    // Sends what it can of the rest of a begun message; a failure drops the rest.
    Rest sendRest() {
        if (rest_.isEmpty()) return Rest::None;
        const ssize_t n = writeSome(rest_.constData(), rest_.size());
        if (n < 0) {
            rest_.clear();
            return Rest::Failed;
        }
        rest_.remove(0, n);
        return rest_.isEmpty() ? Rest::None : Rest::Waiting;
    }

    int fd_;
    QByteArray rest_; // the end of a message whose beginning is on the line
};

} // namespace

std::unique_ptr<Connection> openDevice(const QString& path, const LineSettings& settings, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("Invalid port number");
        return nullptr;
    }
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    auto fail = [&](const QString& why) -> std::unique_ptr<Connection> {
        ::close(fd);
        *error = path + QStringLiteral(": ") + why;
        return nullptr;
    };
    if (!isatty(fd)) return fail(QStringLiteral("not a serial port"));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(QStringLiteral("in use"));
    if (!applyTo(fd, settings)) return fail(QStringLiteral("settings refused"));
    tcflush(fd, TCIOFLUSH); // start clean, as a freshly opened port
    return std::make_unique<TermiosConnection>(fd);
}

} // namespace platform::serial
