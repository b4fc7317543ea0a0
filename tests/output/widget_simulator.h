#pragma once
// A DMX USB Pro on the far end of a pseudo-terminal, for the serial-port tests.

#include "output/procodec.h"
#include "platform/serialport.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_pro {

// A DMX USB Pro on the far end of a pseudo-terminal: answers the serial-number
// request and records every message the console sends. While it exists, the
// console's wait for an answer on its line lasts until it has answered (or
// chosen not to), however slow the machine, instead of a fixed time.
class WidgetSimulator {
public:
    // How long the real-time waits below give the thread before the test fails.
    static constexpr std::chrono::seconds Patience{10};

    explicit WidgetSimulator(std::uint32_t serialNumber) : serial_(serialNumber) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        // Held open so the line stays up between the console's openings; raw
        // from the start so nothing is echoed.
        termios tio{};
        tcgetattr(slave_, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
        thread_ = std::thread([this] { run(); });
        platform::serial::setAnswerWait(
            [this](platform::SerialPort& port, int ms) { awaitAnswer(port, ms); });
    }
    ~WidgetSimulator() {
        platform::serial::setAnswerWait({});
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool ok() const { return thread_.joinable(); }
    QString path() const { return QString::fromLocal8Bit(ttyname(slave_)); }

    std::atomic<bool> answering{true};
    // false: the far end stops reading, as a widget or driver that hangs; the
    // line's buffer then fills up.
    std::atomic<bool> reading{true};

    std::vector<pro::Message> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    pro::Bytes raw() {
        std::lock_guard lock(mutex_);
        return raw_;
    }
    // Bytes that belonged to no whole message.
    std::size_t discarded() {
        std::lock_guard lock(mutex_);
        return discarded_;
    }
    // Waits (in real time: the far end is a thread) until n messages arrived.
    bool waitForMessages(std::size_t n) {
        return waitUntil([&] { return received().size() >= n; });
    }

private:
    template <class Condition> static bool waitUntil(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The console's wait after its next serial-number request on this line:
    // until the widget has taken it and, when it answers, until the answer is
    // waiting on the console's side. Other lines get the fixed time.
    void awaitAnswer(platform::SerialPort& port, int ms) {
        if (platform::serial::devicePath(port.CommPort()) != path()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        const std::size_t request = awaited_++;
        const auto served = [&] {
            std::lock_guard lock(mutex_);
            return request < answers_.size();
        };
        if (!waitUntil(served)) return;
        std::size_t answer = 0;
        {
            std::lock_guard lock(mutex_);
            answer = answers_[request];
        }
        if (answer > 0) waitUntil([&] { return port.InBufferCount() >= static_cast<int>(answer); });
    }

    void run() {
        pro::Parser parser;
        while (!stop_) {
            if (!reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
            std::uint8_t buf[1024];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            parser.feed(std::span(buf, static_cast<std::size_t>(n)));
            std::lock_guard lock(mutex_);
            raw_.insert(raw_.end(), buf, buf + n);
            while (auto m = parser.next()) {
                received_.push_back(*m);
                if (m->label != pro::LABEL_SERIAL) continue;
                std::size_t answer = 0;
                if (answering) {
                    const std::uint8_t data[] = {
                        static_cast<std::uint8_t>(serial_), static_cast<std::uint8_t>(serial_ >> 8),
                        static_cast<std::uint8_t>(serial_ >> 16), static_cast<std::uint8_t>(serial_ >> 24)};
                    const pro::Bytes reply = pro::encode(pro::LABEL_SERIAL, data);
                    (void)!write(master_, reply.data(), reply.size());
                    answer = reply.size();
                }
                answers_.push_back(answer);
            }
            discarded_ = parser.discarded();
        }
    }

    std::uint32_t serial_;
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<pro::Message> received_;
    pro::Bytes raw_;
    std::size_t discarded_ = 0;
    std::vector<std::size_t> answers_; // per serial-number request taken: bytes answered
    std::size_t awaited_ = 0;          // requests the console has waited for (its thread only)
    std::thread thread_;
};

} // namespace testing_pro
