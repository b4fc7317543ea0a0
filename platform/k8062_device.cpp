/*
 * Drives one widget from a sender thread that repeatedly copies the universe's frame channels
 * under levelsMutex_, encodes them into packets and sends them one by one through the Transport.
 * Callers' level writes take the same mutex, except the thread between beginFrame and endFrame,
 * which already holds it, so the sender never copies a half-updated frame. startDevice and
 * stopDevice are serialized by controlMutex_. A stop is signalled through stopRequested_ and a
 * condition variable, which the sender checks before each packet. A Lost send ends the thread and
 * clears streaming_, and the next startDevice joins it and reopens.
 */
#include "platform/k8062_device.h"

#include <system_error>

namespace platform::k8062 {

namespace {
// Pause after a failed transfer, so a sick link is not hammered in a loop.
constexpr std::chrono::milliseconds kRetryPause{25};
} // namespace

StreamingDevice::StreamingDevice(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {}

StreamingDevice::~StreamingDevice() {
    stopDevice();
}

void StreamingDevice::startDevice() {
    std::lock_guard control(controlMutex_);
    if (sender_.joinable()) {
        // joinable() also holds for a sender that already returned after a Lost send, so
        // streaming_ tells a live sender from a finished one.
        if (streaming_.load()) return;
        // The sender ended because the widget went away: try it afresh.
        sender_.join();
        transport_->close();
    }
    // No widget: nothing is started and streaming() stays false.
    if (!transport_->open()) return;
    {
        std::lock_guard lock(stopMutex_);
        // A previous stopDevice left this true; without the reset the new sender's first check
        // would end it at once.
        stopRequested_ = false;
    }
    // Set before the thread exists, so a Lost in run, which stores false, can never be overwritten
    // by this store.
    streaming_.store(true);
    try {
        sender_ = std::thread(&StreamingDevice::run, this);
    } catch (const std::system_error&) {
        // Thread creation failed: undo the state so a later startDevice tries again from scratch.
        streaming_.store(false);
        transport_->close();
    }
}

void StreamingDevice::setChannelCount(int32_t count) {
    // This thread holds levelsMutex_ from beginFrame; locking a std::mutex it already owns would
    // deadlock, so it writes directly.
    if (updating_.load() == std::this_thread::get_id()) {
        universe_.setChannelCount(count);
        return;
    }
    std::lock_guard lock(levelsMutex_);
    universe_.setChannelCount(count);
}

void StreamingDevice::setData(int32_t channel, int32_t level) {
    if (updating_.load() == std::this_thread::get_id()) {
        universe_.setData(channel, level);
        return;
    }
    std::lock_guard lock(levelsMutex_);
    universe_.setData(channel, level);
}

void StreamingDevice::beginFrame() {
    // Stays locked until endFrame, which must run on this same thread, because only the owner may
    // unlock a std::mutex.
    levelsMutex_.lock();
    updating_.store(std::this_thread::get_id());
}

void StreamingDevice::endFrame() {
    updating_.store(std::thread::id());
    levelsMutex_.unlock();
}

void StreamingDevice::stopDevice() {
    std::lock_guard control(controlMutex_);
    // Also makes a second stop, such as the destructor's after an explicit stopDevice, do nothing.
    if (!sender_.joinable()) return;
    {
        std::lock_guard lock(stopMutex_);
        stopRequested_ = true;
    }
    // Wakes a sender parked in the retry pause, so stop does not wait out the pause.
    stopSignal_.notify_all();
    sender_.join();
    streaming_.store(false);
    // Closed only after the join, so no send is ever in flight on a closed link.
    transport_->close();
}

bool StreamingDevice::waitForStop(std::chrono::milliseconds pause) {
    std::unique_lock lock(stopMutex_);
    // With a zero pause this only tests the flag; true when a stop was requested, including one
    // that arrives during the wait.
    return stopSignal_.wait_for(lock, pause, [this] { return stopRequested_; });
}

void StreamingDevice::run() {
    std::vector<uint8_t> channels;
    for (;;) {
        {
            std::lock_guard lock(levelsMutex_);
            const auto current = universe_.frameChannels();
            // Only the copy is made under the lock; encoding and the USB transfers run outside it,
            // so setData is not blocked by them.
            channels.assign(current.begin(), current.end());
        }
        for (const Packet& packet : encodeFrame(channels)) {
            // Checked before every packet, so stopDevice waits for at most one transfer.
            if (waitForStop(std::chrono::milliseconds(0))) return;
            const auto result = transport_->send(packet);
            if (result == Transport::SendResult::Lost) {
                streaming_.store(false);
                return;
            }
            if (result == Transport::SendResult::Failed) {
                // Start over with a new frame once the link has had a moment.
                if (waitForStop(kRetryPause)) return;
                // The rest of this frame's packets are dropped; the outer loop copies the levels
                // afresh and starts again from the first packet.
                break;
            }
        }
    }
}

} // namespace platform::k8062
