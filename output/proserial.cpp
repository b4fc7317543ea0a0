// The DMX USB Pro through its virtual serial port: the port search, the start
// of output, one label-6 message per output tick, and closing.

#include "console/legend.h"
#include "console/lumivor.h"
#include "output/devicelock.h"
#include "output/outputthread.h"
#include "output/procodec.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/serialport.h"
#include "platform/services.h"

#include <algorithm>

namespace {

// How long a widget may take to answer the serial-number request.
constexpr int SerialAnswerMs = 50;
// A reply longer than this is no widget message.
constexpr qsizetype MaxReply = 600;
// Output that has not gone out for this long is reported, once.
constexpr double LastingFailureMs = 1000;

// The output's state between ticks: a frame the widget does not take is
// dropped (the next tick sends the latest levels), and only a failure that
// lasts is reported, once, until a frame goes out again.
struct ProOutput {
    double failingSince = -1; // services clock, ms; -1 while frames go out
    bool reported = false;
};
ProOutput proOutput;

QByteArray bytesOf(const pro::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

} // namespace

void Lumivor::SearchPorts2() {
    output::DeviceLock::Hold devices;
    // MSComm1 probes other ports now: no frame goes to them. The output of
    // the other interfaces goes on while a port is given time to answer.
    struct Searching {
        bool& flag;
        explicit Searching(bool& f) : flag(f) { flag = true; }
        ~Searching() { flag = false; }
    } searching(ProSearching);
    // A search counts only what it finds itself; a port still open from an
    // earlier selection could not be switched, so it is closed first.
    ProPortFound = 0;
    if (MSComm1->PortOpen()) MSComm1->setPortOpen(false);

    int chosen = 0;
    for (int p = platform::serial::MinPort; p <= platform::serial::MaxPort; ++p) {
        PortOpened[p] = false;
        PortAnswered[p] = false;
        ProSerialNumber.clear();
        MSComm1->setCommPort(p);
        MSComm1->setPortOpen(true);
        if (MSComm1->PortOpen()) {
            PortOpened[p] = true;
            MSComm1->Input();
            Send_Serial_Request_Packet();
            {
                const output::DeviceLock::Unlocked answering;
                MSComm1->waitForAnswer(SerialAnswerMs);
            }
            if (MSComm1->InBufferCount() > 0) {
                QByteArray reply = MSComm1->Input();
                if (Recieve_Packet(reply) == pro::LABEL_SERIAL) PortAnswered[p] = true;
            }
            MSComm1->setPortOpen(false);
        }
        if (PortAnswered[p]) {
            chosen = p;
            break;
        }
    }
    // Only a port on which a widget answered is taken: a port that merely
    // opens is some other device.
    if (chosen != 0) {
        Label4[0]->setCaption(QStringLiteral("OK"));
        ProPortNumb = static_cast<std::uint8_t>(chosen);
        MSComm1->setCommPort(chosen);
        ProPortFound = 1;
    }
}

void Lumivor::InitPro() {
    output::DeviceLock::Hold devices;
    // Without a widget found by the search there is nothing to open; and a
    // port that cannot be opened is not found after all, so the caller falls
    // back to no interface.
    if (ProPortFound == 1 && !MSComm1->PortOpen()) {
        MSComm1->setCommPort(ProPortNumb);
        MSComm1->setPortOpen(true);
    }
    if (ProPortFound != 1 || !MSComm1->PortOpen()) {
        ProPortFound = 0;
        platform::MsgBox(
            QStringLiteral("Failed to open USB DMX Pro on comm port: %1 - Check Settings, Device")
                .arg(QStringLiteral(" %1").arg(ProPortNumb)));
        return;
    }
    MSComm1->setOutput(bytesOf(pro::encode(pro::LABEL_DMX_OUT, pro::Bytes{0})));
    deviceInitialized = true;
    proOutput = {};
    platform::MsgBox(QStringLiteral("Output on Enttec USBDMX Pro port: %1").arg(ProPortNumb));
}

void Lumivor::closePro() {
    output::DeviceLock::Hold devices;
    // Closing a port that is not open changes nothing.
    MSComm1->setPortOpen(false);
}

void Lumivor::sendDMXpro() {
    sendDMXpro(Output->snapshot());
}

void Lumivor::sendDMXpro(const output::Snapshot& at) {
    output::DeviceLock::Hold devices;
    if (ProSearching || !MSComm1->PortOpen() || !deviceInitialized) return;
    const auto& levels = at.OutputLevels;
    pro::Bytes data(levels.size());
    data[0] = 0; // start code
    std::copy(levels.begin() + 1, levels.end(), data.begin() + 1);
    // Never waits for the widget: a frame goes out whole or not at all.
    if (MSComm1->setOutput(bytesOf(pro::encode(pro::LABEL_DMX_OUT, data)))) {
        proOutput = {};
        return;
    }
    const double now = platform::services().clock().now();
    if (proOutput.failingSince < 0) proOutput.failingSince = now;
    if (proOutput.reported || now - proOutput.failingSince < LastingFailureMs) return;
    proOutput.reported = true;
    // Shown once this tick is over, so the ticks go on meanwhile and output
    // resumes by itself when the widget takes bytes again.
    Output->reportFailure(QStringLiteral("Write DMX Failed on USB DMX Pro port: %1").arg(at.ProPortNumb));
}

void Lumivor::Send_Serial_Request_Packet() {
    output::DeviceLock::Hold devices;
    MSComm1->setOutput(bytesOf(pro::serialNumberRequest()));
}

std::int32_t Lumivor::Recieve_Packet(QByteArray& Reply) {
    const qsizetype start = Reply.indexOf(char(pro::ProStartDelimiter));
    if (start > 0) Reply.remove(0, start);
    // One message: up to the first end byte. Only a serial-number reply that
    // ends where its length field says is cut there instead, since the
    // number itself may hold the end byte.
    qsizetype end = -1;
    if (start >= 0 && Reply.size() >= qsizetype(pro::ProHeaderSize) &&
        static_cast<std::uint8_t>(Reply[1]) == pro::LABEL_SERIAL) {
        const auto low = static_cast<std::uint8_t>(Reply[2]);
        const auto high = static_cast<std::uint8_t>(Reply[3]);
        const qsizetype last = qsizetype(pro::ProHeaderSize) + (low | high << 8);
        if (last < Reply.size() && static_cast<std::uint8_t>(Reply[last]) == pro::ProEndDelimiter) end = last;
    }
    if (end < 0) end = Reply.indexOf(char(pro::ProEndDelimiter));
    if (end >= 0) Reply.truncate(end + 1);
    if (Reply.size() < 4) return -1;
    if (static_cast<std::uint8_t>(Reply[0]) != pro::ProStartDelimiter) {
        platform::MsgBox(QStringLiteral("Bad data received from widget, not start of message: ") +
                         hexStr(Reply));
        return -2;
    }
    if (Reply.size() > MaxReply) return -3;
    const std::int32_t label = static_cast<std::uint8_t>(Reply[1]);
    if (label == pro::LABEL_SERIAL) {
        // Data bytes 4..1 of the reply, most significant first; a byte the
        // reply lacks shows as a single 0.
        QString serial;
        for (qsizetype i = 7; i >= 4; --i)
            serial += i < Reply.size()
                          ? QStringLiteral("%1").arg(unsigned{static_cast<std::uint8_t>(Reply[i])}, 2, 16,
                                                     QLatin1Char('0'))
                          : QStringLiteral("0");
        ProSerialNumber = serial.toUpper();
        platform::MsgBox(QStringLiteral("serial number:  ") + ProSerialNumber);
    }
    return label;
}

QString Lumivor::hexStr(const QByteArray& Text) {
    QString out;
    for (const char c : Text)
        out += QString::number(unsigned{static_cast<std::uint8_t>(c)}, 16).toUpper() + QLatin1Char(' ');
    return out;
}
