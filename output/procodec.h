#pragma once
// Messages of the DMX USB Pro widget, shared by the serial-port and the D2XX
// drivers:
//
//   0x7E, label, data length (16 bits, low byte first), data, 0xE7
//
// The data is not escaped, so 0x7E and 0xE7 may occur inside it; readers here
// always go by the length field, never by searching for the end byte.
// Pure functions and one small stream parser; no I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pro {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t ProStartDelimiter = 0x7E;
inline constexpr std::uint8_t ProEndDelimiter = 0xE7;

// Labels ("out": console to widget, "in": widget to console).
inline constexpr std::uint8_t LABEL_FLASH_MODE = 1;      // out, no data
inline constexpr std::uint8_t LABEL_FLASH_PAGE = 2;      // out: 64-byte page; in: "TRUE" or a refusal
inline constexpr std::uint8_t LABEL_GET_CFG = 3;         // out: user-config size wanted; in: parameters
inline constexpr std::uint8_t LABEL_SET_CFG = 4;         // out: size 0, break, MAB, FPS
inline constexpr std::uint8_t LABEL_DMX_IN = 5;          // in: status, start code, slots
inline constexpr std::uint8_t LABEL_DMX_OUT = 6;         // out: start code, slots 1..
inline constexpr std::uint8_t LABEL_DMX_OUT_ALT = 7;     // out: same layout as label 6
inline constexpr std::uint8_t LABEL_RX_ON_CHANGE = 8;    // out: receive mode byte
inline constexpr std::uint8_t LABEL_CHANGE_OF_STATE = 9; // in: block, change map, values
inline constexpr std::uint8_t LABEL_SERIAL = 10;         // out: one 0 byte; in: 4-byte serial number

inline constexpr std::size_t ProHeaderSize = 4; // start, label, length low, length high
inline constexpr std::size_t ProOverhead = 5;   // header and end byte
inline constexpr std::uint16_t ProMaxUserConfig = 508;
inline constexpr std::size_t ProFlashPageSize = 64;
inline constexpr std::size_t ProDmxSlots = 512;

// Frames data as one message. Throws std::length_error for more than 65535
// data bytes, which the length field cannot express.
Bytes encode(std::uint8_t label, std::span<const std::uint8_t> data);

// The fixed messages the drivers send.
Bytes serialNumberRequest();                                                         // 7E 0A 01 00 00 E7
Bytes parametersRequest(std::uint16_t userConfigBytes);                              // asks at most 508
Bytes setParameters(std::uint8_t breakTime, std::uint8_t mabTime, std::uint8_t fps); // user size 0
Bytes flashMode();                                                                   // 7E 01 00 00 E7
Bytes flashPage(std::span<const std::uint8_t, ProFlashPageSize> page);
Bytes rxOnChange(std::uint8_t mode);

struct Header {
    std::uint8_t label = 0;
    std::uint16_t length = 0; // data bytes that follow the header
};

// Reads the 4-byte header; nothing when fewer than 4 bytes are given or the
// first is not the start byte.
std::optional<Header> decodeHeader(std::span<const std::uint8_t> bytes);

struct Message {
    std::uint8_t label = 0;
    Bytes data;
    bool operator==(const Message&) const = default;
};

enum class DecodeStatus {
    Ok,         // one whole message at the front
    Incomplete, // a valid beginning, more bytes needed
    BadStart,   // the first byte is not 0x7E
    BadEnd,     // the byte after the announced data is not 0xE7
};

struct Decoded {
    DecodeStatus status = DecodeStatus::Incomplete;
    Message message;          // valid when status is Ok
    std::size_t consumed = 0; // bytes of the message when status is Ok
};

// Decodes the message at the front of bytes, by its length field.
Decoded decode(std::span<const std::uint8_t> bytes);

// Collects messages from a byte stream that may split or join them. Bytes
// before a start byte are skipped; a message whose end byte is wrong, or
// whose length exceeds maxData, is dropped and the search for a start byte
// resumes right after the one that began it.
class Parser {
public:
    // No widget message carries more than 514 data bytes (a label-5 frame).
    static constexpr std::size_t kDefaultMaxData = 600;

    explicit Parser(std::size_t maxData = kDefaultMaxData) : maxData_(maxData) {}

    void feed(std::span<const std::uint8_t> bytes);
    // The next whole message, in arrival order.
    std::optional<Message> next();
    // Bytes thrown away so far while looking for a message.
    std::size_t discarded() const { return discarded_; }
    void clear();

private:
    Bytes buffer_;
    std::size_t maxData_;
    std::size_t discarded_ = 0;
};

// Serial number of a label-10 reply (4 bytes, low byte first).
std::optional<std::uint32_t> serialNumber(const Message& reply);

// Data of a label-3 reply.
struct Parameters {
    std::uint8_t firmwareLow = 0;
    std::uint8_t firmwareHigh = 0;
    std::uint8_t breakTime = 0;
    std::uint8_t mabTime = 0;
    std::uint8_t fps = 0;
    Bytes userConfig;
};
std::optional<Parameters> parameters(const Message& reply);

// One new value of a label-9 message: index is the received byte, 0 being
// the start code and n slot n.
struct Change {
    int index = 0;
    std::uint8_t value = 0;
    bool operator==(const Change&) const = default;
};
// Applies the change map of a label-9 message's data: bit k (byte k / 8, bit
// k % 8, low bit first) set means the next value is byte block * 8 + k.
// Stops early when the data holds fewer values than set bits. Indexes above
// 512 are returned as they are; the caller decides what to keep.
std::vector<Change> changeOfState(std::span<const std::uint8_t> data);

} // namespace pro
