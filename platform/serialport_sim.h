#pragma once
// Simulated serial ports 1..16 for tests.
//
//   platform::serial::useSimulated(true);           // every port: nothing there
//   auto& p5 = platform::serial::simPort(5);
//   p5.present = true;                              // port 5 can be opened
//   p5.answerAsProWidget(0x12345678);               // and answers like a Pro
//   ... SerialPort code ...
//   p5.written(), p5.openCount
//
// Replies of a responder are waiting as input as soon as the write returns.

#include "platform/serialport.h"

#include <QList>

#include <cstdint>
#include <functional>

namespace platform::serial {

struct SimPort {
    bool present = false;    // a device is there: the port opens
    bool busy = false;       // another program holds it: opening fails
    bool failWrites = false; // every write fails
    bool stalled = false;    // the device takes no bytes: every write is not taken
    int openCloseMs = 0;     // opening and closing the port last this long
    // Gets the bytes of each write; what it returns arrives as input.
    std::function<QByteArray(const QByteArray&)> responder;

    bool open = false;
    int openCount = 0;
    int closeCount = 0;
    LineSettings settings; // as the port last applied them
    QByteArray input;      // waiting to be read
    QList<QByteArray> writes;

    QByteArray written() const;
    void pushInput(const QByteArray& bytes) { input += bytes; }
    // Answers a serial-number request (label 10) with this number and takes
    // every other message silently.
    void answerAsProWidget(std::uint32_t serialNumber);
};

// Port 1..16; throws std::out_of_range for other numbers.
SimPort& simPort(int port);

// Calls on any simulated port made while a port was opening or closing
// slowly (openCloseMs): two threads in the ports at once.
int simOverlaps();

} // namespace platform::serial
