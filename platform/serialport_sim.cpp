/*
 * Keeps sixteen simulated ports in a static array indexed by port number and hands out
 * SimConnections that read and change a SimPort's fields directly. Opening and closing can be
 * slowed by openCloseMs. during() counts any call that arrives while such a slow step holds the
 * in-progress flag. resetSimulatedPorts restores defaults but keeps each port's open flag.
 */
#include "platform/serialport_sim.h"

#include "output/procodec.h"
#include "platform/serialport_backend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <stdexcept>

namespace platform::serial {
namespace {

std::array<SimPort, MaxPort + 1>& ports() {
    static std::array<SimPort, MaxPort + 1> all; // element 0 unused
    return all;
}

std::atomic<bool> inSlowCall{false};
std::atomic<int> overlaps{0};

// Marks a call that comes while a slow one is under way, and lasts ms.
void during(int ms) {
    // The overlap is counted before this call's own delay, so it records another call's slow step
    // that is still under way.
    if (inSlowCall.load()) ++overlaps;
    if (ms <= 0) return;
    // Only steps with a positive delay set the flag; zero-length calls only check it.
    inSlowCall.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    inSlowCall.store(false);
}

class SimConnection final : public Connection {
public:
    SimConnection(SimPort& port, const LineSettings& settings) : port_(port) {
        port_.open = true;
        ++port_.openCount;
        port_.settings = settings;
    }
    ~SimConnection() override {
        // The delay comes before the port is marked closed, so an open attempt during it sees the
        // port still open.
        during(port_.openCloseMs);
        port_.open = false;
        ++port_.closeCount;
    }

    int bytesWaiting() override {
        during(0);
        return static_cast<int>(port_.input.size());
    }

    QByteArray readAll() override {
        during(0);
        QByteArray bytes;
        // The swap hands over every waiting byte and empties the input in one step.
        bytes.swap(port_.input);
        return bytes;
    }

    WriteResult write(const QByteArray& bytes) override {
        during(0);
        // failWrites is checked before stalled, so a port with both set reports Failed; in neither
        // case are the bytes recorded.
        if (port_.failWrites) return WriteResult::Failed;
        if (port_.stalled) return WriteResult::Busy;
        port_.writes.append(bytes);
        // The reply is added to input before write returns, which is why it is readable at once.
        if (port_.responder) port_.input += port_.responder(bytes);
        return WriteResult::Taken;
    }

    bool apply(const LineSettings& settings) override {
        port_.settings = settings;
        return true;
    }

private:
    SimPort& port_;
};

} // namespace

QByteArray SimPort::written() const {
    QByteArray all;
    for (const auto& w : writes)
        all += w;
    return all;
}

void SimPort::answerAsProWidget(std::uint32_t serialNumber) {
    // The parser is shared by copies of the responder and survives between writes, so a message
    // split across two writes still parses.
    auto parser = std::make_shared<pro::Parser>();
    responder = [parser, serialNumber](const QByteArray& bytes) {
        parser->feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())));
        QByteArray reply;
        while (auto message = parser->next()) {
            if (message->label != pro::LABEL_SERIAL) continue;
            // The number is sent low byte first: 0x12345678 becomes 78 56 34 12.
            const std::uint8_t data[] = {
                static_cast<std::uint8_t>(serialNumber), static_cast<std::uint8_t>(serialNumber >> 8),
                static_cast<std::uint8_t>(serialNumber >> 16), static_cast<std::uint8_t>(serialNumber >> 24)};
            const pro::Bytes out = pro::encode(pro::LABEL_SERIAL, data);
            reply.append(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
        }
        return reply;
    };
}

SimPort& simPort(int port) {
    if (port < MinPort || port > MaxPort)
        throw std::out_of_range("simulated serial port number out of range");
    return ports()[static_cast<std::size_t>(port)];
}

int simOverlaps() {
    return overlaps.load();
}

void resetSimulatedPorts() {
    overlaps.store(0);
    for (int p = MinPort; p <= MaxPort; ++p) {
        SimPort& port = ports()[static_cast<std::size_t>(p)];
        const bool open = port.open; // a connection still open keeps pointing here
        // Resets present, responder, the counters, input and writes to their defaults.
        port = SimPort{};
        port.open = open;
    }
}

std::unique_ptr<Connection> openSimulated(int port, const LineSettings& settings, QString* error) {
    if (port < MinPort || port > MaxPort) {
        *error = QStringLiteral("Invalid port number");
        return nullptr;
    }
    SimPort& sim = ports()[static_cast<std::size_t>(port)];
    // The delay applies even when the open then fails because the port is absent or in use.
    during(sim.openCloseMs);
    if (!sim.present) {
        *error = QStringLiteral("No such port");
        return nullptr;
    }
    if (sim.busy || sim.open) {
        *error = QStringLiteral("Port in use");
        return nullptr;
    }
    return std::make_unique<SimConnection>(sim, settings);
}

} // namespace platform::serial
