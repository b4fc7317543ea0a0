/*
 * Checks the K8062 DMX layer: the encoder that turns a frame's channel levels into 8-byte packets,
 * the Universe that holds clamped levels, the simulated backend that records the platform calls,
 * and StreamingDevice, which sends frames continuously over a Transport. Encoded packets are
 * checked by decoding them back with the shared test decoder and comparing the result with the
 * channels behind a zero start code. The streaming tests run the device's sender thread against
 * FakeTransport. FakeTransport shares its mutex and condition variable with the test, so the test
 * can wait for packets, hold the first send, or make the link fail.
 */
#include "platform/k8062.h"
#include "platform/k8062_device.h"
#include "platform/k8062_sim.h"
#include "tests/support/k8062frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using platform::k8062::Packet;

namespace {

// Splits a packet stream back into frames of slots, with slot 0 as the start code; the last frame
// of a stopped stream may be cut short.
std::vector<std::vector<uint8_t>> decodeFrames(const std::vector<Packet>& packets) {
    return decodeK8062Frames(packets);
}

// Builds the slots a decoded frame should hold, a zero start code and then the channels, so {9, 8}
// becomes {0, 9, 8}.
std::vector<uint8_t> withStartCode(const std::vector<uint8_t>& channels) {
    std::vector<uint8_t> slots(channels.size() + 1, 0); // slot 0: start code
    std::copy(channels.begin(), channels.end(), slots.begin() + 1);
    return slots;
}

// Inclusive on both ends: ramp(1, 10) holds ten values.
std::vector<uint8_t> ramp(int from, int to) {
    std::vector<uint8_t> v;
    for (int i = from; i <= to; ++i)
        v.push_back(static_cast<uint8_t>(i));
    return v;
}

} // namespace

// The expected packets show the format. Kind 4 opens a frame by skipping the given number of zero
// slots, start code included, and then carries six levels. Kind 2 carries the next seven levels,
// kind 5 skips zeros and then carries six, and kind 3 carries a single level. In the all-zero case
// the 65 slots are 59 skipped plus six carried.
TEST(K8062Encoder, HandMadeFrames) {
    struct Case {
        const char* name;
        std::vector<uint8_t> channels;
        std::vector<Packet> expected;
    };
    // Channels 1-6 and 21-33 are lit. The 14 dark channels 7-20 become one kind-5 skip, and the 31
    // dark slots 34-64 end as 25 skipped plus six zeros carried.
    std::vector<uint8_t> middleRuns(64, 0);
    for (int c = 1; c <= 6; ++c)
        middleRuns[c - 1] = static_cast<uint8_t>(c);
    for (int c = 21; c <= 33; ++c)
        middleRuns[c - 1] = static_cast<uint8_t>(c);
    std::vector<uint8_t> leading(16, 0);
    for (int c = 4; c <= 16; ++c)
        leading[c - 1] = static_cast<uint8_t>(c);
    // The 300 dark slots before channel 300 exceed one skip byte. The start packet skips 255 and
    // carries six zeros (slots 255-260), and a kind-5 packet skips the other 39 and carries 77 at
    // slot 300. The 207 slots left become 201 skipped plus six carried.
    std::vector<uint8_t> longDark(512, 0);
    longDark[299] = 77; // channel 300

    // When fewer than seven levels are left after the start packet, they go out one per kind-3
    // packet, as in ramp(1, 10). A single zero between lit channels travels inside a kind-2 packet
    // instead of starting a skip.
    const std::vector<Case> cases = {
        {"all zero, 64 channels", std::vector<uint8_t>(64, 0), {{4, 59, 0, 0, 0, 0, 0, 0}}},
        {"leading zeros", leading, {{4, 4, 4, 5, 6, 7, 8, 9}, {2, 10, 11, 12, 13, 14, 15, 16}}},
        {"zero runs in the middle and at the end",
         middleRuns,
         {{4, 1, 1, 2, 3, 4, 5, 6},
          {5, 14, 21, 22, 23, 24, 25, 26},
          {2, 27, 28, 29, 30, 31, 32, 33},
          {5, 25, 0, 0, 0, 0, 0, 0}}},
        {"one zero between levels is carried, not skipped",
         {1, 2, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12, 13},
         {{4, 1, 1, 2, 3, 4, 5, 6}, {2, 0, 8, 9, 10, 11, 12, 13}}},
        {"tail as single slots", ramp(1, 10), {{4, 1, 1, 2, 3, 4, 5, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}}},
        {"short frame padded to six channels", {9, 8}, {{4, 1, 9, 8, 0, 0, 0, 0}}},
        {"leading run longer than a byte",
         longDark,
         {{4, 255, 0, 0, 0, 0, 0, 0}, {5, 39, 77, 0, 0, 0, 0, 0}, {5, 201, 0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::k8062::encodeFrame(c.channels), c.expected);
    }
}

// Round-trips 300 random frames through the encoder and decoder; the fixed seed makes any failing
// round repeatable.
TEST(K8062Encoder, RandomFramesDecodeToTheirSlots) {
    std::mt19937 random(8062);
    for (int round = 0; round < 300; ++round) {
        // From six channels up, the start packet is filled by real channels, so no padding enters
        // the decoded frame.
        const int count = std::uniform_int_distribution<int>(6, 512)(random);
        // Mostly dark frames with patches of light, so every packet kind occurs.
        const int darkPercent = std::uniform_int_distribution<int>(0, 100)(random);
        std::vector<uint8_t> channels(static_cast<std::size_t>(count));
        for (auto& level : channels)
            level = std::uniform_int_distribution<int>(0, 99)(random) < darkPercent
                        ? 0
                        : static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(random));

        const auto packets = platform::k8062::encodeFrame(channels);
        const auto frames = decodeFrames(packets);
        // One encoded frame must decode to exactly one frame that holds every slot.
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0], withStartCode(channels)) << "round " << round << ", " << count << " channels";
        // A kind-3 packet carries its one level in byte 1, and the six bytes after it must be
        // zero.
        for (const Packet& p : packets) {
            if (p[0] == 3) {
                EXPECT_EQ(std::count(p.begin() + 2, p.end(), 0), 6) << "single-slot packet carries junk";
            }
        }
    }
}

TEST(K8062Universe, RangeRules) {
    platform::k8062::Universe u;
    EXPECT_EQ(u.channelCount(), 512);
    u.setData(1, 10);
    u.setData(512, 300); // clamped to full
    u.setData(64, -5);   // clamped to dark
    u.setData(0, 99);    // outside: ignored
    u.setData(513, 99);
    EXPECT_EQ(u.level(1), 10);
    EXPECT_EQ(u.level(512), 255);
    EXPECT_EQ(u.level(64), 0);
    EXPECT_EQ(u.level(0), 0);

    // Asked counts are clamped to 1-512: 0 and -3 keep 1, and 600 keeps 512. frameChannels always
    // has the kept size.
    for (auto [asked, kept] : {std::pair{64, 64}, {0, 1}, {-3, 1}, {600, 512}, {1, 1}}) {
        u.setChannelCount(asked);
        EXPECT_EQ(u.channelCount(), kept) << asked;
        EXPECT_EQ(u.frameChannels().size(), static_cast<std::size_t>(kept));
    }
}

TEST(K8062Simulation, RecordsCallsAndLevels) {
    using Kind = platform::k8062::Call::Kind;
    // Swaps the simulated device in as backend() for this scope, so the platform:: calls below
    // land in its call log.
    platform::k8062::ScopedSimulation sim;
    EXPECT_EQ(&platform::k8062::backend(), &sim.device());

    platform::StartDevice();
    platform::SetChannelCount(64);
    platform::SetData(1, 255);
    platform::SetData(64, 17);
    platform::StartDevice(); // a second start is harmless
    EXPECT_TRUE(sim.device().running());
    platform::StopDevice();

    // The log keeps every call in call order, including the repeated Start.
    const std::vector<platform::k8062::Call> expected = {
        {Kind::Start}, {Kind::ChannelCount, 64}, {Kind::Data, 1, 255}, {Kind::Data, 64, 17}, {Kind::Start},
        {Kind::Stop},
    };
    EXPECT_EQ(sim.device().calls(), expected);
    EXPECT_FALSE(sim.device().running());
    EXPECT_EQ(sim.device().channelCount(), 64);
    EXPECT_EQ(sim.device().level(1), 255);
    EXPECT_EQ(sim.device().level(64), 17);
    EXPECT_EQ(sim.device().level(2), 0);
    // A single frame of 65 slots: the start code plus the 64 channels set by SetChannelCount, so
    // channel 64 sits at index 64.
    const auto frames = decodeFrames(sim.device().framePackets());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 65u);
    EXPECT_EQ(frames[0][64], 17);

    // With setPresent(false), StartDevice leaves the device not running.
    sim.device().setPresent(false);
    platform::StartDevice();
    EXPECT_FALSE(sim.device().running());
}

namespace {

// A widget on a fake link: collects packets, can refuse to open, can lose the
// device, and can hold the first packet until the test lets it through.
class FakeTransport : public platform::k8062::Transport {
public:
    // Counts every attempt. isOpen follows the outcome, so close counts only real opens.
    bool open() override {
        std::lock_guard lock(m);
        ++opens;
        isOpen = openSucceeds;
        return openSucceeds;
    }
    // Runs on the device's sender thread. While holdFirst is set, each send signals holding and
    // blocks until the test clears it. A lost device returns Lost without recording the packet.
    SendResult send(const Packet& p) override {
        std::unique_lock lock(m);
        if (holdFirst) {
            holding = true;
            cv.notify_all();
            cv.wait(lock, [this] { return !holdFirst; });
            holding = false;
        }
        if (loseDevice) return SendResult::Lost;
        packets.push_back(p);
        // Wakes waitFor so the test's predicate is checked again after each packet.
        cv.notify_all();
        return SendResult::Sent;
    }
    // A close after a failed open is not counted; the lost-widget test's close count of 2 relies
    // on this.
    void close() override {
        std::lock_guard lock(m);
        if (isOpen) ++closes;
        isOpen = false;
    }

    // Waits (bounded) until `done` holds; the sender runs freely meanwhile.
    template <class Pred> bool waitFor(Pred done) {
        // The predicate runs under m, so it can read packets while the sender cannot append. It
        // returns false after 10 seconds, so the test fails instead of hanging.
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), done);
    }
    // Counts kind-4 packets, the frame starts; n starts mean at least n - 1 finished frames.
    std::size_t completeFrames() const {
        return static_cast<std::size_t>(
            std::count_if(packets.begin(), packets.end(), [](const Packet& p) { return p[0] == 4; }));
    }

    std::mutex m;
    std::condition_variable cv;
    std::vector<Packet> packets;
    bool openSucceeds = true;
    bool isOpen = false;
    bool loseDevice = false;
    bool holdFirst = false;
    bool holding = false;
    int opens = 0;
    int closes = 0;
};

// The device takes ownership of the transport. link is a raw pointer into it and is valid only
// while device lives.
struct StreamingFixture : ::testing::Test {
    StreamingFixture() {
        auto owned = std::make_unique<FakeTransport>();
        link = owned.get();
        device = std::make_unique<platform::k8062::StreamingDevice>(std::move(owned));
    }
    FakeTransport* link;
    std::unique_ptr<platform::k8062::StreamingDevice> device;
};

} // namespace

TEST_F(StreamingFixture, StreamsTheCurrentLevelsContinuously) {
    device->setChannelCount(64);
    device->setData(3, 33);
    device->startDevice();
    device->startDevice(); // already running: no second open
    ASSERT_TRUE(device->streaming());

    // A frame is complete once the next one has begun.
    ASSERT_TRUE(link->waitFor([&] { return link->completeFrames() >= 3; }));
    device->setData(64, 200);
    // Waits until the newest finished frame, the second-to-last, ends with 200 at channel 64,
    // which shows that a running stream picks up later setData calls.
    ASSERT_TRUE(link->waitFor([&] {
        const auto frames = decodeFrames(link->packets);
        return frames.size() >= 2 && frames[frames.size() - 2].back() == 200;
    }));
    device->stopDevice();
    EXPECT_FALSE(device->streaming());

    // Stopped: the link is no longer touched.
    EXPECT_EQ(link->opens, 1);
    EXPECT_EQ(link->closes, 1);
    for (const auto& frame : decodeFrames(link->packets)) {
        if (frame.size() < 65) continue; // the frame cut short by the stop
        EXPECT_EQ(frame.size(), 65u);
        EXPECT_EQ(frame[3], 33);
    }
    const std::size_t sent = link->packets.size();
    device->stopDevice(); // a second stop changes nothing
    EXPECT_EQ(link->packets.size(), sent);
    EXPECT_EQ(link->closes, 1);
}

// The first send blocks while the test raises every level from 1 to 2. The first frame must still
// read all 1s and the next all 2s. Twenty channels give a start packet and two kind-2 packets.
TEST_F(StreamingFixture, AFrameIsTakenWholeFromOneSnapshot) {
    device->setChannelCount(20);
    for (int c = 1; c <= 20; ++c)
        device->setData(c, 1);
    link->holdFirst = true;
    device->startDevice();
    ASSERT_TRUE(link->waitFor([&] { return link->holding; }));
    for (int c = 1; c <= 20; ++c) // changed while the first frame is on its way
        device->setData(c, 2);
    {
        // holdFirst is cleared under m because the blocked send's wait predicate reads it under
        // that lock.
        std::lock_guard lock(link->m);
        link->holdFirst = false;
    }
    link->cv.notify_all();
    ASSERT_TRUE(link->waitFor([&] { return link->completeFrames() >= 3; }));
    device->stopDevice();

    const auto frames = decodeFrames(link->packets);
    EXPECT_EQ(frames[0], withStartCode(std::vector<uint8_t>(20, 1)));
    EXPECT_EQ(frames[1], withStartCode(std::vector<uint8_t>(20, 2)));
}

TEST_F(StreamingFixture, MissingOrLostWidgetIsSilentAndCanBeStartedAgain) {
    // The open fails, so startDevice does not stream. The level set while stopped must still
    // appear in a later session's first frame.
    link->openSucceeds = false;
    device->startDevice();
    EXPECT_FALSE(device->streaming());
    device->setData(1, 100); // kept for when a widget appears
    device->stopDevice();

    link->openSucceeds = true;
    // Every send now returns Lost, so nothing from this session is recorded.
    link->loseDevice = true;
    device->startDevice();
    // The sender ends on its own when the widget is unplugged.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->streaming() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(device->streaming());

    link->loseDevice = false;
    device->startDevice();
    EXPECT_TRUE(device->streaming());
    ASSERT_TRUE(link->waitFor([&] { return link->completeFrames() >= 2; }));
    device->stopDevice();
    // The lost session recorded no packets, so the first decoded frame comes from the third
    // session and carries the 100 set before any widget opened.
    EXPECT_EQ(decodeFrames(link->packets)[0][1], 100);
    // Three starts make three opens. There are only two closes because the failed open left isOpen
    // false; the lost session and the final stop each close once.
    EXPECT_EQ(link->opens, 3);
    EXPECT_EQ(link->closes, 2);
}

// Uses the real libusb transport: repeated starts and stops must return and leave streaming false.
TEST(K8062Libusb, NoWidgetNeitherCrashesNorHangs) {
    // Usually no widget is plugged in here; with one, it streams briefly.
    platform::k8062::StreamingDevice device(platform::k8062::makeLibusbTransport());
    device.startDevice();
    device.setChannelCount(64);
    device.setData(1, 255);
    device.startDevice();
    device.stopDevice();
    device.stopDevice();
    EXPECT_FALSE(device.streaming());
}
