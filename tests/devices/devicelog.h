#pragma once
// The traffic log an emulated device writes and the host-side checks read.
// One event a line, fields separated by spaces, numbers in hex except the
// time (microseconds on the guest's monotonic clock):
//
//   <us> C <bmRequestType> <bRequest> <wValue> <wIndex> <wLength> [<data>]   a control transfer
//   <us> O <endpoint> <data>                                                  bulk/interrupt data received
//   <us> I <endpoint> <data>                                                  data the device answered
//
// <data> is hex without separators. Lines that start with '#' are remarks.

#include <cstdint>
#include <string>
#include <vector>

namespace devicelog {

struct Event {
    std::int64_t us = 0;
    char kind = 0; // 'C', 'O' or 'I'
    // Control transfers.
    std::uint8_t requestType = 0, request = 0;
    std::uint16_t value = 0, index = 0, length = 0;
    // Endpoint of 'O' and 'I'.
    std::uint8_t endpoint = 0;
    std::vector<std::uint8_t> data;
};

std::string hex(const std::uint8_t* data, std::size_t size);
std::string formatControl(std::int64_t us, const std::uint8_t setup[8], const std::uint8_t* data,
                          std::size_t size);
std::string formatData(std::int64_t us, char kind, std::uint8_t endpoint, const std::uint8_t* data,
                       std::size_t size);

// Reads a log; false with the reason on a line it cannot read.
bool read(const std::string& path, std::vector<Event>& events, std::string& error);

} // namespace devicelog
