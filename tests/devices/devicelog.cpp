/*
 * Writes and reads the line-based traffic log of an emulated device. formatControl and formatData
 * turn a control setup packet or endpoint data into one text line, with hex rendering the payload.
 * read parses a whole log back into Events. It stops at the first line it cannot parse, keeping
 * the events already read and putting the path, line number and text in error.
 */
#include "devicelog.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace devicelog {

std::string hex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so byte 0x3c gives "3c".
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::string formatControl(std::int64_t us, const std::uint8_t setup[8], const std::uint8_t* data,
                          std::size_t size) {
    char head[96];
    // Setup bytes 2 to 7 are little-endian 16-bit words; setup[2]=0x00, setup[3]=0x01 prints
    // wValue as 0100.
    std::snprintf(head, sizeof head, "%lld C %02x %02x %04x %04x %04x", static_cast<long long>(us), setup[0],
                  setup[1], setup[2] | setup[3] << 8, setup[4] | setup[5] << 8, setup[6] | setup[7] << 8);
    std::string line = head;
    // With no data the line ends after wLength, which read accepts since the control data field is
    // optional.
    if (size > 0) line += ' ' + hex(data, size);
    return line;
}

std::string formatData(std::int64_t us, char kind, std::uint8_t endpoint, const std::uint8_t* data,
                       std::size_t size) {
    char head[48];
    std::snprintf(head, sizeof head, "%lld %c %02x ", static_cast<long long>(us), kind, endpoint);
    return head + hex(data, size);
}

namespace {

bool unhex(const std::string& text, std::vector<std::uint8_t>& out) {
    // An odd length would leave half a byte, so it is rejected.
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &v) != 1) return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

} // namespace

bool read(const std::string& path, std::vector<Event>& events, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Skipped lines are still counted, so the line numbers in errors match the file.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Event e;
        std::string data;
        s >> e.us >> e.kind;
        bool ok = static_cast<bool>(s);
        if (ok && e.kind == 'C') {
            unsigned t, r, v, i, l;
            // std::hex stays set on the stream, so every following field is read as hex.
            s >> std::hex >> t >> r >> v >> i >> l;
            ok = static_cast<bool>(s);
            e.requestType = static_cast<std::uint8_t>(t);
            e.request = static_cast<std::uint8_t>(r);
            e.value = static_cast<std::uint16_t>(v);
            e.index = static_cast<std::uint16_t>(i);
            e.length = static_cast<std::uint16_t>(l);
            // With no data token, ok stays true and e.data stays empty.
            if (ok && (s >> data)) ok = unhex(data, e.data);
        } else if (ok && (e.kind == 'O' || e.kind == 'I')) {
            unsigned ep;
            s >> std::hex >> ep >> data;
            ok = static_cast<bool>(s) && unhex(data, e.data);
            e.endpoint = static_cast<std::uint8_t>(ep);
        } else {
            ok = false;
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        events.push_back(std::move(e));
    }
    return true;
}

} // namespace devicelog
