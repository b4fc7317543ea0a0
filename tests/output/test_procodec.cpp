/*
 * Checks the Pro message codec against literal bytes: a message is 0x7E, a label, a two-byte
 * length, the data and 0xE7. The tests cover fixed requests, the length field and its limit,
 * decoding by length, the streaming parser's joining and resynchronising, and the change-of-state,
 * serial and parameter extractors. Nothing here touches a device; every result comes from pure
 * functions or a fresh Parser.
 */
#include "output/procodec.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

using pro::Bytes;

namespace {

// Appends the parts in order; used to build the flash page expectation from header, 64 zero bytes
// and end byte.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(ProCodec, FixedMessagesHaveTheirExactBytes) {
    const std::array<std::uint8_t, 64> page{};
    struct Case {
        const char* name;
        Bytes actual;
        Bytes expected;
    } cases[] = {
        {"serial request", pro::serialNumberRequest(), {0x7E, 0x0A, 0x01, 0x00, 0x00, 0xE7}},
        {"parameters, no user config", pro::parametersRequest(0), {0x7E, 0x03, 0x02, 0x00, 0x00, 0x00, 0xE7}},
        {"parameters, 508 bytes", pro::parametersRequest(508), {0x7E, 0x03, 0x02, 0x00, 0xFC, 0x01, 0xE7}},
        {"parameters, lowered to 508",
         pro::parametersRequest(600),
         {0x7E, 0x03, 0x02, 0x00, 0xFC, 0x01, 0xE7}},
        {"set parameters",
         pro::setParameters(9, 1, 40),
         {0x7E, 0x04, 0x05, 0x00, 0x00, 0x00, 0x09, 0x01, 0x28, 0xE7}},
        {"flash mode", pro::flashMode(), {0x7E, 0x01, 0x00, 0x00, 0xE7}},
        {"receive on change", pro::rxOnChange(0x5A), {0x7E, 0x08, 0x01, 0x00, 0x5A, 0xE7}},
        {"start of output", pro::encode(pro::LABEL_DMX_OUT, Bytes{0}), {0x7E, 0x06, 0x01, 0x00, 0x00, 0xE7}},
        {"flash page", pro::flashPage(page), concat({{0x7E, 0x02, 0x40, 0x00}, Bytes(64, 0), {0xE7}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Example: 258 is 0x0102, so the low byte 0x02 comes before the high byte 0x01. The data is all
// 0xE7 to show that bytes equal to the end byte are not escaped: the size stays n + 5.
TEST(ProCodec, LengthFieldIsLowByteFirstAndCountsOnlyTheData) {
    struct Case {
        std::size_t n;
        std::uint8_t low, high;
    } cases[] = {{0, 0x00, 0x00},   {255, 0xFF, 0x00}, {256, 0x00, 0x01},  {258, 0x02, 0x01},
                 {508, 0xFC, 0x01}, {513, 0x01, 0x02}, {65535, 0xFF, 0xFF}};
    for (const auto& c : cases) {
        const Bytes msg = pro::encode(pro::LABEL_DMX_OUT, Bytes(c.n, 0xE7));
        ASSERT_EQ(msg.size(), c.n + 5) << c.n;
        EXPECT_EQ(msg[0], 0x7E);
        EXPECT_EQ(msg[2], c.low) << c.n;
        EXPECT_EQ(msg[3], c.high) << c.n;
        EXPECT_EQ(msg.back(), 0xE7);
    }
    // One past the largest 16-bit length cannot be encoded and throws rather than wrapping to
    // zero.
    EXPECT_THROW(pro::encode(pro::LABEL_DMX_OUT, Bytes(65536, 0)), std::length_error);
}

TEST(ProCodec, D2xxOutputFrameWithChannelOneFull) {
    // 513 data bytes give the length 0x0201 and a 518-byte message: 4 header bytes, the data and
    // the end byte.
    Bytes slots(513, 0); // start code and slots 1..512
    slots[1] = 0xFF;
    const Bytes msg = pro::encode(pro::LABEL_DMX_OUT, slots);
    ASSERT_EQ(msg.size(), 518u);
    EXPECT_EQ(Bytes(msg.begin(), msg.begin() + 6), (Bytes{0x7E, 0x06, 0x01, 0x02, 0x00, 0xFF}));
    EXPECT_EQ(Bytes(msg.begin() + 6, msg.end() - 1), Bytes(511, 0));
    EXPECT_EQ(msg.back(), 0xE7);
}

TEST(ProCodec, DecodeGoesByTheLengthFieldNotByTheEndByte) {
    // A serial-number reply whose number holds both delimiters.
    const Bytes reply = {0x7E, 0x0A, 0x04, 0x00, 0xE7, 0x7E, 0xE7, 0x12, 0xE7, 0x99};
    const pro::Decoded d = pro::decode(reply);
    ASSERT_EQ(d.status, pro::DecodeStatus::Ok);
    // 4 header bytes, 4 data bytes and the end byte; the trailing 0x99 is left for the next
    // decode.
    EXPECT_EQ(d.consumed, 9u);
    EXPECT_EQ(d.message.label, pro::LABEL_SERIAL);
    EXPECT_EQ(d.message.data, (Bytes{0xE7, 0x7E, 0xE7, 0x12}));
    // The four data bytes are read low byte first, giving 0x12E77EE7.
    EXPECT_EQ(pro::serialNumber(d.message), 0x12E77EE7u);

    // The first is a cut header; the second has its data but lacks the end byte.
    EXPECT_EQ(pro::decode(Bytes{0x7E, 0x0A, 0x04}).status, pro::DecodeStatus::Incomplete);
    EXPECT_EQ(pro::decode(Bytes{0x7E, 0x0A, 0x04, 0x00, 1, 2, 3, 4}).status, pro::DecodeStatus::Incomplete);
    EXPECT_EQ(pro::decode(Bytes{0x41, 0x42, 0x43, 0x44}).status, pro::DecodeStatus::BadStart);
    // The byte after the one data byte is 0x00, not 0xE7.
    EXPECT_EQ(pro::decode(Bytes{0x7E, 0x0A, 0x01, 0x00, 0x00, 0x00}).status, pro::DecodeStatus::BadEnd);

    // A header alone is enough to learn label and length: 0x02 0x02 is 514.
    const auto header = pro::decodeHeader(Bytes{0x7E, 0x05, 0x02, 0x02});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->label, pro::LABEL_DMX_IN);
    EXPECT_EQ(header->length, 514);
    EXPECT_FALSE(pro::decodeHeader(Bytes{0x7D, 0x05, 0x02, 0x02}));
}

TEST(ProCodec, ParserJoinsSplitMessagesAndResynchronises) {
    const Bytes serial = {0x7E, 0x0A, 0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0xE7};
    const Bytes params = pro::encode(pro::LABEL_GET_CFG, Bytes{44, 1, 9, 1, 40});

    pro::Parser parser;
    // Noise, then a message split in two, then a second message in the same piece.
    parser.feed(Bytes{0x41, 0x42});
    parser.feed(Bytes(serial.begin(), serial.begin() + 5));
    EXPECT_FALSE(parser.next());
    Bytes rest(serial.begin() + 5, serial.end());
    rest.insert(rest.end(), params.begin(), params.end());
    parser.feed(rest);
    auto first = parser.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(pro::serialNumber(*first), 0x12345678u);
    auto second = parser.next();
    ASSERT_TRUE(second);
    const auto p = pro::parameters(*second);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->firmwareHigh, 1);
    EXPECT_EQ(p->firmwareLow, 44);
    EXPECT_EQ(p->fps, 40);
    EXPECT_FALSE(parser.next());
    // Only the two noise bytes before the first start byte were dropped.
    EXPECT_EQ(parser.discarded(), 2u);

    // A start byte whose message has a wrong end byte is dropped, and a
    // message that began inside it is still found.
    pro::Parser resync;
    // This header claims two data bytes, so the end byte it expects is the serial reply's 0x04,
    // which fails; the serial start byte inside it is found after that.
    Bytes broken = {0x7E, 0x06, 0x02, 0x00};
    broken.insert(broken.end(), serial.begin(), serial.end());
    resync.feed(broken);
    auto found = resync.next();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, pro::LABEL_SERIAL);

    // An absurd length does not make the parser wait for 65 kB.
    pro::Parser capped;
    // The length 0xFFFF is refused at once, so the serial reply right after it is still returned.
    Bytes huge = {0x7E, 0x05, 0xFF, 0xFF};
    huge.insert(huge.end(), serial.begin(), serial.end());
    capped.feed(huge);
    auto afterHuge = capped.next();
    ASSERT_TRUE(afterHuge);
    EXPECT_EQ(afterHuge->label, pro::LABEL_SERIAL);
}

TEST(ProCodec, ChangeOfStateMapsBitsToReceivedBytes) {
    // Block 2, bits 0 and 9 set: received bytes 16 and 25.
    const Bytes data = {2, 0x01, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    EXPECT_EQ(pro::changeOfState(data), (std::vector<pro::Change>{{16, 0xAA}, {25, 0xBB}}));

    // Fewer values than set bits: only the ones present.
    const Bytes short_ = {0, 0xFF, 0x00, 0x00, 0x00, 0x80, 7};
    EXPECT_EQ(pro::changeOfState(short_), (std::vector<pro::Change>{{0, 7}}));

    // Bit 39 of the last block reaches beyond slot 512; it is reported as is.
    const Bytes last = {63, 0, 0, 0, 0, 0x80, 5};
    EXPECT_EQ(pro::changeOfState(last), (std::vector<pro::Change>{{63 * 8 + 39, 5}}));

    // Three bytes cannot hold a block and its whole mask, so nothing is reported.
    EXPECT_TRUE(pro::changeOfState(Bytes{1, 2, 3}).empty());
}

TEST(ProCodec, ParametersAndSerialNeedTheirLabelAndLength) {
    // A serial number needs LABEL_SERIAL and four data bytes; parameters need LABEL_GET_CFG and at
    // least five.
    EXPECT_FALSE(pro::serialNumber({pro::LABEL_SERIAL, {1, 2, 3}}));
    EXPECT_FALSE(pro::serialNumber({pro::LABEL_GET_CFG, {1, 2, 3, 4}}));
    EXPECT_FALSE(pro::parameters({pro::LABEL_GET_CFG, {1, 2, 3, 4}}));
    const auto p = pro::parameters({pro::LABEL_GET_CFG, {44, 1, 9, 1, 40, 0xAB, 0xCD}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->breakTime, 9);
    EXPECT_EQ(p->mabTime, 1);
    // Data beyond the five fixed parameter bytes is kept as the user configuration.
    EXPECT_EQ(p->userConfig, (Bytes{0xAB, 0xCD}));
}
