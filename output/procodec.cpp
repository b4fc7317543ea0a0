/*
 * Builds and reads DMX USB Pro messages. encode frames every outgoing message, and the request
 * builders only supply its data. decode reads one message from the front of a buffer by its length
 * field. Parser buffers a stream and skips to start bytes. It drops one start byte whenever a
 * length is too large or an end byte is wrong, and counts what it throws away. The reply helpers
 * pull a serial number, parameters or changed slots out of decoded messages.
 */
#include "output/procodec.h"

#include <algorithm>
#include <stdexcept>

namespace pro {

Bytes encode(std::uint8_t label, std::span<const std::uint8_t> data) {
    if (data.size() > 0xFFFF) throw std::length_error("DMX USB Pro message data longer than 65535 bytes");
    const auto n = static_cast<std::uint16_t>(data.size());
    Bytes out;
    out.reserve(data.size() + ProOverhead);
    out.push_back(ProStartDelimiter);
    out.push_back(label);
    // Example: 513 data bytes (a start code and 512 slots) is 0x0201, sent as 0x01 then 0x02.
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(ProEndDelimiter);
    return out;
}

Bytes serialNumberRequest() {
    const std::uint8_t data[] = {0};
    return encode(LABEL_SERIAL, data);
}

Bytes parametersRequest(std::uint16_t userConfigBytes) {
    // Example: asking for 1000 bytes sends 508, as 0xFC then 0x01.
    const std::uint16_t n = std::min(userConfigBytes, ProMaxUserConfig);
    const std::uint8_t data[] = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
    return encode(LABEL_GET_CFG, data);
}

Bytes setParameters(std::uint8_t breakTime, std::uint8_t mabTime, std::uint8_t fps) {
    // The two leading zeros are the user-config size, low byte first, so no user configuration is
    // written.
    const std::uint8_t data[] = {0, 0, breakTime, mabTime, fps};
    return encode(LABEL_SET_CFG, data);
}

Bytes flashMode() {
    return encode(LABEL_FLASH_MODE, {});
}

Bytes flashPage(std::span<const std::uint8_t, ProFlashPageSize> page) {
    return encode(LABEL_FLASH_PAGE, page);
}

Bytes rxOnChange(std::uint8_t mode) {
    const std::uint8_t data[] = {mode};
    return encode(LABEL_RX_ON_CHANGE, data);
}

std::optional<Header> decodeHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < ProHeaderSize || bytes[0] != ProStartDelimiter) return std::nullopt;
    return Header{bytes[1], static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8))};
}

Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded result;
    // An empty buffer is Incomplete rather than BadStart.
    if (!bytes.empty() && bytes[0] != ProStartDelimiter) {
        result.status = DecodeStatus::BadStart;
        return result;
    }
    const auto header = decodeHeader(bytes);
    if (!header) return result; // Incomplete
    // Example: a header announcing 2 data bytes needs 4 + 2 + 1 = 7 bytes in all.
    const std::size_t total = ProHeaderSize + header->length + 1;
    if (bytes.size() < total) return result;
    if (bytes[total - 1] != ProEndDelimiter) {
        result.status = DecodeStatus::BadEnd;
        return result;
    }
    result.status = DecodeStatus::Ok;
    result.message.label = header->label;
    result.message.data.assign(bytes.begin() + ProHeaderSize, bytes.begin() + total - 1);
    result.consumed = total;
    return result;
}

void Parser::feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Message> Parser::next() {
    for (;;) {
        const auto start = std::find(buffer_.begin(), buffer_.end(), ProStartDelimiter);
        discarded_ += static_cast<std::size_t>(start - buffer_.begin());
        buffer_.erase(buffer_.begin(), start);
        if (buffer_.empty()) return std::nullopt;

        const auto header = decodeHeader(buffer_);
        // Checked before decode; otherwise a bogus length would leave the parser reporting
        // Incomplete while it waited for up to 65540 bytes.
        if (header && header->length > maxData_) {
            // Not a real message: resynchronise after this start byte.
            buffer_.erase(buffer_.begin());
            ++discarded_;
            continue;
        }
        Decoded d = decode(buffer_);
        switch (d.status) {
        case DecodeStatus::Ok:
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(d.consumed));
            return std::move(d.message);
        case DecodeStatus::Incomplete:
            return std::nullopt;
        case DecodeStatus::BadStart: // cannot happen: the buffer begins with a start byte
        case DecodeStatus::BadEnd:
            // Only the start byte is dropped, so a real message that began inside the bad one's
            // data can still be found on the next pass.
            buffer_.erase(buffer_.begin());
            ++discarded_;
            break;
        }
    }
}

void Parser::clear() {
    buffer_.clear();
}

std::optional<std::uint32_t> serialNumber(const Message& reply) {
    if (reply.label != LABEL_SERIAL || reply.data.size() < 4) return std::nullopt;
    const auto& d = reply.data;
    // Example: data 01 02 03 04 gives 0x04030201.
    return static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
           static_cast<std::uint32_t>(d[2]) << 16 | static_cast<std::uint32_t>(d[3]) << 24;
}

std::optional<Parameters> parameters(const Message& reply) {
    if (reply.label != LABEL_GET_CFG || reply.data.size() < 5) return std::nullopt;
    const auto& d = reply.data;
    // Whatever follows the first five bytes becomes the user configuration, possibly empty.
    Parameters p{d[0], d[1], d[2], d[3], d[4], Bytes(d.begin() + 5, d.end())};
    return p;
}

std::vector<Change> changeOfState(std::span<const std::uint8_t> data) {
    constexpr std::size_t mapBytes = 5;
    std::vector<Change> changes;
    // Fewer than a block byte and five map bytes gives no changes.
    if (data.size() < 1 + mapBytes) return changes;
    const int block = data[0];
    std::size_t next = 1 + mapBytes;
    for (int k = 0; k < static_cast<int>(mapBytes) * 8; ++k) {
        // Example: block 2 with a first map byte of 0x05 sets bits 0 and 2, so indexes 16 and 18
        // take the values at data[6] and data[7].
        if ((data[1 + k / 8] & (1u << (k % 8))) == 0) continue;
        if (next >= data.size()) break;
        changes.push_back({block * 8 + k, data[next++]});
    }
    return changes;
}

} // namespace pro
