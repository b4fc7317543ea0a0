#pragma once
// How SerialPort opens a port: a device node through termios, or one of the
// simulated ports.

#include "platform/serialport.h"

namespace platform::serial {

// Opens the node raw at the settings; nothing (and the reason in *error) when
// it is missing, not a terminal, in use or refuses the settings.
std::unique_ptr<Connection> openDevice(const QString& path, const LineSettings& settings, QString* error);
// Opens simulated port 1..16.
std::unique_ptr<Connection> openSimulated(int port, const LineSettings& settings, QString* error);
// Every simulated port back to "nothing there".
void resetSimulatedPorts();

} // namespace platform::serial
