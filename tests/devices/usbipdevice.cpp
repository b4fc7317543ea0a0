// An emulated USB device for the guest's kernel: a USB/IP device server on one
// end of a socket pair whose other end goes to vhci-hcd's "attach" file. The
// kernel, libusb and libftdi then see a real device; every control transfer
// and every packet it receives is written to a traffic log (devicelog.h).
//
//   lumivor_usbipdev ft232|pro|k8062|ft232-slow|pro-slow <log> <seconds>
//
// ft232  an FT232R chip as in the Open DMX USB: takes what is sent, answers
//        nothing but its status bytes.
// pro    the same chip behind a DMX USB Pro widget: answers the parameters
//        and serial-number requests.
// k8062  the Velleman K8062: 8-byte reports on interrupt endpoint 1.
// ft232-slow, pro-slow  as ft232 and pro, but now and then slow: from the
//        40th bulk transfer from the host on, every 25th (for the widget, when
//        it begins a message) takes only the first half of its bytes and is
//        then held until the host gives up on it (a busy hub or a device that
//        wakes late); the host learns how much went.
//
// It detaches the device and ends on SIGTERM, or by itself after <seconds>.

#include "devicelog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr const char* kVhci = "/sys/devices/platform/vhci_hcd.0";
constexpr int kPort = 0;      // first high-speed hub port: full-speed devices go there
constexpr int kSpeedFull = 2; // USB_SPEED_FULL
constexpr std::uint32_t kDevid = (1u << 16) | 2;

// USB/IP commands and replies.
constexpr std::uint32_t CMD_SUBMIT = 1, CMD_UNLINK = 2, RET_SUBMIT = 3, RET_UNLINK = 4;
constexpr std::uint32_t DIR_IN = 1;
constexpr int kHeaderSize = 48;

volatile std::sig_atomic_t stopRequested = 0;

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

Bytes stringDescriptor(const std::string& text) {
    Bytes d{std::uint8_t(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(std::uint8_t(c));
        d.push_back(0);
    }
    return d;
}

// One emulated device. Answers come back through the server.
class Device {
public:
    virtual ~Device() = default;
    virtual Bytes deviceDescriptor() const = 0;
    virtual Bytes configDescriptor() const = 0;
    virtual std::vector<std::string> strings() const = 0;
    // A vendor or class request: the status (0 or a negative errno) and the data of an IN request.
    virtual int vendorRequest(const std::uint8_t setup[8], const Bytes& out, Bytes& in) = 0;
    virtual void received(std::uint8_t endpoint, const Bytes& data) = 0;
    // When an OUT transfer received now completes.
    virtual Clock::time_point outCompletion(std::uint8_t) { return Clock::now(); }
    // How many bytes of an OUT transfer of `length` bytes the device takes;
    // fewer than all: it holds the transfer until the host gives up on it.
    virtual std::size_t outTaken(std::uint8_t, std::size_t length) { return length; }
    // The answer to an IN transfer: nothing while the device would still hold it.
    virtual std::optional<Bytes> inAnswer(std::uint8_t endpoint, std::size_t room, bool due) = 0;
    // How long an IN transfer may wait for data before inAnswer is told it is due.
    virtual std::chrono::microseconds inLatency(std::uint8_t) const { return std::chrono::hours(24); }
};

// The FT232R of the Open DMX USB and of the DMX USB Pro. The chip sends its
// two status bytes at the head of every packet it answers, and answers a bulk
// read after its latency time when it has nothing to send.
class Ft232 : public Device {
public:
    Ft232(bool widget, bool slow) : widget_(widget), slow_(slow) {}

    Bytes deviceDescriptor() const override {
        return {18, 1, 0x00, 0x02, 0, 0, 0, 8, 0x03, 0x04, 0x01, 0x60, 0x00, 0x06, 1, 2, 3, 1};
    }
    Bytes configDescriptor() const override {
        return {9, 2, 32,   0, 1,  1,    0,    0xA0, 45, // configuration
                9, 4, 0,    0, 2,  0xFF, 0xFF, 0xFF, 2,  // vendor interface
                7, 5, 0x81, 2, 64, 0,    0,              // bulk IN
                7, 5, 0x02, 2, 64, 0,    0};             // bulk OUT
    }
    std::vector<std::string> strings() const override {
        return {"FTDI", widget_ ? "DMX USB PRO" : "FT232R USB UART", widget_ ? "EN071234" : "A6008xYz"};
    }

    int vendorRequest(const std::uint8_t setup[8], const Bytes&, Bytes& in) override {
        const std::uint16_t value = std::uint16_t(setup[2] | setup[3] << 8);
        switch (setup[1]) {
        case 0x00: // reset (0); purge what came from the host (1), what waits for the host (2)
            if (value == 0 || value == 2) toHost_.clear();
            return 0;
        case 0x09: // set latency timer
            latencyMs_ = std::max(1, value & 0xFF);
            return 0;
        case 0x0A: // get latency timer
            in = {std::uint8_t(latencyMs_)};
            return 0;
        case 0x05: // modem status
            in = status();
            return 0;
        case 0x90: // EEPROM word: blank
            in = {0xFF, 0xFF};
            return 0;
        case 0x0C: // pins
            in = {0};
            return 0;
        default: // modem control, flow control, baud rate, data, bit mode, ...: taken
            return setup[0] & 0x80 ? -EPIPE : 0;
        }
    }

    std::size_t outTaken(std::uint8_t, std::size_t length) override {
        ++outTransfers_;
        // The widget holds only a transfer that begins a message: the rest of
        // one it holds comes whole, so every message the host finishes ends.
        const bool begins = !widget_ || line_.empty();
        return slow_ && begins && outTransfers_ >= 40 && outTransfers_ % 25 == 0 ? length / 2 : length;
    }

    void received(std::uint8_t, const Bytes& data) override {
        if (!widget_) return;
        line_.insert(line_.end(), data.begin(), data.end());
        answerWidgetMessages();
    }

    std::optional<Bytes> inAnswer(std::uint8_t, std::size_t room, bool due) override {
        if (toHost_.empty() && !due) return std::nullopt;
        Bytes packet = status();
        const std::size_t n = std::min({toHost_.size(), room > 2 ? room - 2 : 0, std::size_t(62)});
        packet.insert(packet.end(), toHost_.begin(), toHost_.begin() + long(n));
        toHost_.erase(toHost_.begin(), toHost_.begin() + long(n));
        return packet;
    }
    std::chrono::microseconds inLatency(std::uint8_t) const override {
        return std::chrono::milliseconds(latencyMs_);
    }

private:
    static Bytes status() { return {0x01, 0x60}; } // modem lines idle; transmitter empty

    // The widget's side: messages are 7E, label, length (low first), data, E7.
    void answerWidgetMessages() {
        for (;;) {
            while (!line_.empty() && line_.front() != 0x7E)
                line_.pop_front();
            if (line_.size() < 5) return;
            const std::size_t length = line_[2] | line_[3] << 8;
            if (line_.size() < length + 5) return;
            const std::uint8_t label = line_[1];
            const bool ended = line_[4 + length] == 0xE7;
            line_.erase(line_.begin(), line_.begin() + long(length + 5));
            if (!ended) continue;
            if (label == 3) reply(3, {0x2C, 0x01, 9, 1, 40}); // firmware 1.44, break 9, MAB 1, 40 frames/s
            if (label == 10) reply(10, {0x34, 0x12, 0x07, 0x00}); // serial number 00071234
        }
    }
    void reply(std::uint8_t label, const Bytes& data) {
        toHost_.insert(toHost_.end(),
                       {0x7E, label, std::uint8_t(data.size()), std::uint8_t(data.size() >> 8)});
        toHost_.insert(toHost_.end(), data.begin(), data.end());
        toHost_.push_back(0xE7);
    }

    bool widget_;
    bool slow_;
    long outTransfers_ = 0;
    int latencyMs_ = 16;
    std::deque<std::uint8_t> line_;   // what the host sent, not yet understood
    std::deque<std::uint8_t> toHost_; // what the chip will answer
};

// The K8062: a HID-class device whose reports travel on interrupt endpoint 1,
// one every interval.
class K8062 : public Device {
public:
    Bytes deviceDescriptor() const override {
        return {18, 1, 0x10, 0x01, 0, 0, 0, 8, 0xCF, 0x10, 0x62, 0x80, 0x00, 0x01, 1, 2, 0, 1};
    }
    Bytes configDescriptor() const override {
        return {9, 2,    41,   0,    1, 1, 0,           0x80, 50, // configuration
                9, 4,    0,    0,    2, 3, 0,           0,    0,  // HID interface
                9, 0x21, 0x10, 0x01, 0, 1, 0x22,        24,   0,  // HID descriptor
                7, 5,    0x81, 3,    8, 0, kIntervalMs,           // interrupt IN
                7, 5,    0x01, 3,    8, 0, kIntervalMs};          // interrupt OUT
    }
    std::vector<std::string> strings() const override { return {"Velleman", "USB K8062"}; }
    int vendorRequest(const std::uint8_t setup[8], const Bytes&, Bytes&) override {
        return setup[1] == 0x0A /* HID set idle */ ? 0 : -EPIPE;
    }
    void received(std::uint8_t, const Bytes&) override {}
    Clock::time_point outCompletion(std::uint8_t) override {
        // One report per interval: the next completes an interval after the last.
        const auto now = Clock::now();
        next_ = std::max(now, next_ + std::chrono::milliseconds(kIntervalMs));
        return next_;
    }
    std::optional<Bytes> inAnswer(std::uint8_t, std::size_t, bool) override { return std::nullopt; }

private:
    static constexpr std::uint8_t kIntervalMs = 2;
    Clock::time_point next_{};
};

struct Pending {
    std::uint32_t seqnum = 0;
    std::uint8_t endpoint = 0;
    bool in = false;
    std::size_t room = 0; // IN: bytes the host can take; OUT: bytes the device took
    Clock::time_point due;
    bool held = false; // an OUT transfer the device took only part of
};

class Server {
public:
    Server(int socket, Device& device, std::FILE* log) : fd_(socket), device_(device), log_(log) {}

    // Serves until stopped, the deadline or the kernel closing the connection.
    void run(Clock::time_point deadline) {
        while (!stopRequested && Clock::now() < deadline) {
            answerDue();
            auto wake = deadline;
            for (const Pending& p : pending_)
                wake = std::min(wake, p.due);
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
            pollfd pfd{fd_, POLLIN, 0};
            const int rc = ::poll(&pfd, 1, int(std::clamp<long long>(wait, 0, 100)));
            if (rc < 0 && errno != EINTR) return;
            if (rc > 0) {
                if (pfd.revents & (POLLHUP | POLLERR) && !(pfd.revents & POLLIN)) return;
                if (!serveOne()) return;
            }
        }
    }

private:
    bool readExactly(std::uint8_t* into, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd_, into, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            into += n;
            size -= std::size_t(n);
        }
        return true;
    }
    bool writeAll(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return true;
    }

    void replySubmit(std::uint32_t seqnum, int status, const Bytes& data = {}, std::size_t outLength = 0) {
        Bytes r(kHeaderSize, 0);
        putBe32(&r[0], RET_SUBMIT);
        putBe32(&r[4], seqnum);
        putBe32(&r[20], std::uint32_t(status));
        putBe32(&r[24], std::uint32_t(data.empty() ? outLength : data.size()));
        r.insert(r.end(), data.begin(), data.end());
        writeAll(r);
    }

    void logLine(const std::string& line) {
        std::fputs(line.c_str(), log_);
        std::fputc('\n', log_);
    }

    bool serveOne() {
        std::uint8_t h[kHeaderSize];
        if (!readExactly(h, sizeof h)) return false;
        const std::uint32_t command = be32(h), seqnum = be32(h + 4);
        const bool in = be32(h + 12) == DIR_IN;
        const auto ep = std::uint8_t(be32(h + 16));
        if (command == CMD_UNLINK) {
            const std::uint32_t victim = be32(h + 20);
            const auto it = std::find_if(pending_.begin(), pending_.end(),
                                         [&](const Pending& p) { return p.seqnum == victim; });
            bool found = it != pending_.end();
            if (found && it->held) {
                // As a host controller does for a transfer it stops: the part
                // that went is reported with the transfer, which is then done.
                replySubmit(it->seqnum, -ECONNRESET, {}, it->room);
                found = false;
            }
            if (it != pending_.end()) pending_.erase(it);
            Bytes r(kHeaderSize, 0);
            putBe32(&r[0], RET_UNLINK);
            putBe32(&r[4], seqnum);
            putBe32(&r[20], found ? std::uint32_t(-ECONNRESET) : 0);
            return writeAll(r);
        }
        if (command != CMD_SUBMIT) return false;
        const auto length = std::size_t(be32(h + 24));
        if (length > (1u << 20)) return false;
        Bytes out;
        if (!in && length > 0) {
            out.resize(length);
            if (!readExactly(out.data(), length)) return false;
        }
        if (ep == 0) {
            control(seqnum, h + 40, out, length);
            return true;
        }
        const auto now = Clock::now();
        if (in) {
            pending_.push_back({seqnum, std::uint8_t(ep | 0x80), true, length, now + device_.inLatency(ep)});
            return true;
        }
        const std::size_t taken = device_.outTaken(ep, out.size());
        if (taken < out.size()) {
            logLine("# held after " + std::to_string(taken) + " of " + std::to_string(out.size()) + " bytes");
            out.resize(taken);
        }
        if (!out.empty()) logLine(devicelog::formatData(nowUs(), 'O', ep, out.data(), out.size()));
        device_.received(ep, out);
        if (taken < length) // the host gives up long before
            pending_.push_back({seqnum, ep, false, taken, Clock::now() + std::chrono::seconds(2), true});
        else
            pending_.push_back({seqnum, ep, false, length, device_.outCompletion(ep)});
        return true;
    }

    void control(std::uint32_t seqnum, const std::uint8_t setup[8], const Bytes& out, std::size_t length) {
        const bool toHost = setup[0] & 0x80;
        const bool standard = (setup[0] & 0x60) == 0;
        Bytes answer;
        int status = 0;
        if (standard) {
            status = standardRequest(setup, answer);
        } else {
            logLine(devicelog::formatControl(nowUs(), setup, out.data(), out.size()));
            status = device_.vendorRequest(setup, out, answer);
        }
        if (answer.size() > length) answer.resize(length);
        if (status != 0) answer.clear();
        replySubmit(seqnum, status, answer, toHost ? 0 : out.size());
    }

    int standardRequest(const std::uint8_t setup[8], Bytes& answer) {
        const std::uint8_t type = setup[3], index = setup[2];
        switch (setup[1]) {
        case 0x06: // GET_DESCRIPTOR
            if (type == 1)
                answer = device_.deviceDescriptor();
            else if (type == 2)
                answer = device_.configDescriptor();
            else if (type == 3 && index == 0)
                answer = {4, 3, 0x09, 0x04};
            else if (type == 3 && index <= device_.strings().size())
                answer = stringDescriptor(device_.strings()[index - 1]);
            else
                return -EPIPE;
            return 0;
        case 0x00: // GET_STATUS
            answer = {0, 0};
            return 0;
        case 0x08: // GET_CONFIGURATION
            answer = {configuration_};
            return 0;
        case 0x09: // SET_CONFIGURATION
            configuration_ = setup[2];
            return 0;
        case 0x0A: // GET_INTERFACE
            answer = {0};
            return 0;
        default: // SET_INTERFACE, CLEAR_FEATURE, SET_FEATURE: taken
            return 0;
        }
    }

    void answerDue() {
        const auto now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (!it->in) {
                if (it->due > now) {
                    ++it;
                    continue;
                }
                replySubmit(it->seqnum, 0, {}, it->room);
                it = pending_.erase(it);
                continue;
            }
            const auto answer = device_.inAnswer(it->endpoint, it->room, it->due <= now);
            if (!answer) {
                ++it;
                continue;
            }
            // Only what is more than the chip's own status is news worth logging.
            if (answer->size() > 2 || it->endpoint != 0x81)
                logLine(devicelog::formatData(nowUs(), 'I', it->endpoint, answer->data(), answer->size()));
            replySubmit(it->seqnum, 0, *answer);
            it = pending_.erase(it);
        }
    }

    int fd_;
    Device& device_;
    std::FILE* log_;
    std::uint8_t configuration_ = 0;
    std::vector<Pending> pending_;
};

bool writeSysfs(const std::string& file, const std::string& text) {
    std::ofstream out(std::string(kVhci) + "/" + file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ft232|pro|k8062|ft232-slow|pro-slow <log> <seconds>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    std::unique_ptr<Device> device;
    if (kind == "ft232" || kind == "ft232-slow")
        device = std::make_unique<Ft232>(false, kind == "ft232-slow");
    else if (kind == "pro" || kind == "pro-slow")
        device = std::make_unique<Ft232>(true, kind == "pro-slow");
    else if (kind == "k8062")
        device = std::make_unique<K8062>();
    else {
        std::fprintf(stderr, "unknown device %s\n", argv[1]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[2], "w");
    if (!log) {
        std::perror(argv[2]);
        return 1;
    }
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGPIPE, SIG_IGN);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        std::perror("socketpair");
        return 1;
    }
    char attach[64];
    std::snprintf(attach, sizeof attach, "%d %d %u %d", kPort, pair[1], kDevid, kSpeedFull);
    if (!writeSysfs("attach", attach)) {
        std::fprintf(stderr, "%s: cannot attach to %s (is vhci-hcd loaded?)\n", argv[0], kVhci);
        return 1;
    }
    ::close(pair[1]); // the kernel holds its own reference
    std::fprintf(log, "# %s attached\n", kind.c_str());

    Server server(pair[0], *device, log);
    server.run(Clock::now() + std::chrono::seconds(std::atoi(argv[3])));

    writeSysfs("detach", std::to_string(kPort));
    std::fprintf(log, "# %s detached\n", kind.c_str());
    std::fclose(log);
    ::close(pair[0]);
    return 0;
}
