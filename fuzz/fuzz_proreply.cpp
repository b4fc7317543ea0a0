// What a DMX USB Pro widget sends, as arbitrary bytes: the message reader and
// dispatcher of the D2XX driver (the bytes arriving in pieces on a simulated
// chip), the shared message codec and stream parser, and the serial driver's
// Recieve_Packet. Whatever arrives, results and indexes stay in range, and a
// well-formed message reads back as it was framed.
//
// Input: one byte giving the piece size the chip delivers (0: all at once),
// then the bytes received.

#include "fuzzconsole.h"

#include "output/procodec.h"
#include "output/prod2xx.h"
#include "platform/ftd2xx.h"
#include "platform/ftd2xx_sim.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using pro::Bytes;

struct Chip {
    platform::ftdi::ScopedSimulation ftdi;
    platform::ftdi::SimDevice& device = ftdi.bus().addDevice();
    DMXUSBPRO_Driver driver;
};

// A chip that is not a widget, so nothing but the fuzzer's bytes arrives;
// opened without waiting for an answer.
Chip& chip() {
    static Chip* c = [] {
        fuzz::console();
        auto* made = new Chip;
        FUZZ_CHECK(made->driver.InitPro(0, pro::LABEL_DMX_OUT, true));
        return made;
    }();
    if (c->driver.handle() == 0) FUZZ_CHECK(c->driver.InitPro(0, pro::LABEL_DMX_OUT, true));
    // The bus keeps a log of every call: emptied, so a run does not grow with its length.
    c->ftdi.bus().clearCalls();
    return *c;
}

bool dispatchResult(std::int32_t r) {
    return r == 0 || r == 1 || r == 254 || r == 255;
}

// Everything received is read; each read's result is one of the dispatcher's.
void receiveAll(Chip& c, std::span<const std::uint8_t> bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        c.device.pushRx(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    for (std::size_t polls = 0; c.device.rxPending() > 0 && c.driver.handle() != 0; ++polls) {
        FUZZ_CHECK(polls <= bytes.size());
        if (const auto r = c.driver.ReceivePoll()) FUZZ_CHECK(dispatchResult(*r));
    }
    for (int chan = 0; chan < 512; ++chan)
        (void)c.driver.Get_DMX_IN(chan);
}

void d2xxReader(std::span<const std::uint8_t> bytes, std::size_t piece) {
    Chip& c = chip();
    receiveAll(c, bytes, piece);
    // Whatever came before, a whole frame of received DMX reads back slot for slot.
    if (c.driver.handle() == 0) return;
    Bytes frame(DMXUSBPRO_Driver::MaxReadData, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.size()), frame.begin());
    const Bytes message = pro::encode(pro::LABEL_DMX_IN, frame);
    c.device.pushRx(message);
    const auto r = c.driver.ReceivePoll();
    FUZZ_CHECK(r && *r == 0);
    for (int chan = 0; chan < 512; ++chan)
        FUZZ_CHECK(c.driver.Get_DMX_IN(chan) == frame[std::size_t(chan) + 2]);
}

std::vector<pro::Message> parse(std::span<const std::uint8_t> bytes, std::size_t piece) {
    pro::Parser parser;
    std::vector<pro::Message> out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        parser.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
        while (auto m = parser.next())
            out.push_back(std::move(*m));
    }
    return out;
}

void codec(std::span<const std::uint8_t> bytes, std::size_t piece) {
    const pro::Decoded d = pro::decode(bytes);
    if (d.status == pro::DecodeStatus::Ok) {
        FUZZ_CHECK(d.consumed == d.message.data.size() + pro::ProOverhead && d.consumed <= bytes.size());
        const Bytes again = pro::encode(d.message.label, d.message.data);
        FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin()));
    }

    // However the stream is cut, the same messages come out, none longer than a
    // widget sends, each framing back into one that parses alone.
    const std::vector<pro::Message> messages = parse(bytes, piece);
    FUZZ_CHECK(messages == parse(bytes, bytes.size()));
    for (const pro::Message& m : messages) {
        FUZZ_CHECK(m.data.size() <= pro::Parser::kDefaultMaxData);
        const Bytes framed = pro::encode(m.label, m.data);
        FUZZ_CHECK(parse(framed, framed.size()) == std::vector<pro::Message>{m});
        if (const auto p = pro::parameters(m)) FUZZ_CHECK(p->userConfig.size() + 5 == m.data.size());
        const std::vector<pro::Change> changes = pro::changeOfState(m.data);
        // One value per set bit of the 40-bit map, each after the block byte and the map.
        FUZZ_CHECK(changes.size() <= 40);
        if (!changes.empty()) FUZZ_CHECK(changes.size() <= m.data.size() - 6);
        for (const pro::Change& ch : changes)
            FUZZ_CHECK(ch.index >= m.data[0] * 8 && ch.index < m.data[0] * 8 + 40);
    }
}

void serialReply(std::span<const std::uint8_t> bytes) {
    fuzz::Console& c = fuzz::console();
    c.sim.messageBoxes().clear();
    c.w.ProSerialNumber = QStringLiteral("before");
    QByteArray reply(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    const std::int32_t r = c.w.Recieve_Packet(reply);

    FUZZ_CHECK(r >= -3 && r <= 255);
    FUZZ_CHECK(c.sim.messageBoxes().shown().size() <= 1);
    if (r >= 0) {
        FUZZ_CHECK(reply.size() >= 4 && static_cast<std::uint8_t>(reply[0]) == pro::ProStartDelimiter);
        FUZZ_CHECK(static_cast<std::uint8_t>(reply[1]) == r);
    }
    if (r == pro::LABEL_SERIAL) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{1,8}$"));
        FUZZ_CHECK(hex.match(c.w.ProSerialNumber).hasMatch());
    } else {
        FUZZ_CHECK(c.w.ProSerialNumber == QLatin1String("before"));
    }

    // A well-framed reply at the front is taken by its label, whatever follows it.
    // The reply is cut at its first end byte (a serial-number reply at the end
    // its length gives), so this holds where the label and the length's low
    // byte are not that byte.
    const pro::Decoded d = pro::decode(bytes);
    const bool endInHeader =
        bytes.size() >= 3 && (bytes[1] == pro::ProEndDelimiter ||
                              (bytes[2] == pro::ProEndDelimiter && bytes[1] != pro::LABEL_SERIAL));
    if (d.status == pro::DecodeStatus::Ok && d.consumed <= 600 && !endInHeader) {
        QByteArray again(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        FUZZ_CHECK(c.w.Recieve_Packet(again) == d.message.label);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t piece = data[0] == 0 ? std::max<std::size_t>(bytes.size(), 1) : data[0];
    codec(bytes, piece);
    d2xxReader(bytes, piece);
    serialReply(bytes);
    return 0;
}
