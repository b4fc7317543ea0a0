// Hand-over of the channel levels and the thread that streams them.
#pragma once

#include "usbdmx/commands.h"
#include "usbdmx/frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quorvex {

constexpr std::chrono::milliseconds kWriteTimeout{100};
// Pause after a failed write, so a vanished device does not cost a whole core.
constexpr std::chrono::milliseconds kFailureBackoff{10};

// The frame shared by the caller and the writer. The lock is held only while
// bytes are copied, so every snapshot is all-old or all-new and the caller
// never waits for the device.
class FrameExchange : public ChannelSink {
public:
    void SetChannels(const std::uint8_t* channels) override;
    void Reset();
    void Snapshot(OutputFrame& out) const;

private:
    mutable std::mutex mutex_;
    OutputFrame frame_;
};

enum class WriteOutcome { Done, TimedOut, Failed };

// Writes the whole block to a non-blocking descriptor, waiting at most
// `timeout` for it to take the bytes; what is left then is abandoned.
WriteOutcome WriteFrame(int fd, const std::uint8_t* data, std::size_t size,
                        std::chrono::milliseconds timeout);

// Sends the current frame to the pipe over and over until stopped.
class Writer {
public:
    // Takes the descriptor over; it is closed when the writer stops.
    Writer(int fd, const FrameExchange& frames) : fd_(fd), frames_(frames) {}
    ~Writer() { Stop(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False when the thread could not be started.
    bool Start();
    // Ends the loop, joins the thread and closes the pipe. Every wait of the
    // loop is bounded, so this returns within about one write time-out.
    void Stop();

private:
    void Run();

    int fd_;
    const FrameExchange& frames_;
    std::atomic<bool> running_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace quorvex
