#pragma once
// The K8062 backend that drives a widget: a sender thread streams the current
// levels to it frame after frame, because the widget only puts a frame on the
// DMX line once the next frame begins.

#include "platform/k8062.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::k8062 {

// The USB link to one widget.
class Transport {
public:
    enum class SendResult { Sent, Failed, Lost };
    virtual ~Transport() = default;
    // Finds and claims the widget; false when there is none to use.
    virtual bool open() = 0;
    // One packet; Lost when the widget is gone for good.
    virtual SendResult send(const Packet& packet) = 0;
    // Releases the widget; harmless when it is not open.
    virtual void close() = 0;
};

// The widget 10CF:8062 over libusb-1.0 (configuration 1, interface 0,
// interrupt OUT endpoint 0x01, 25 ms time-out per transfer).
std::unique_ptr<Transport> makeLibusbTransport();

class StreamingDevice : public Backend {
public:
    explicit StreamingDevice(std::unique_ptr<Transport> transport);
    ~StreamingDevice() override;
    StreamingDevice(const StreamingDevice&) = delete;
    StreamingDevice& operator=(const StreamingDevice&) = delete;

    void startDevice() override;
    void setChannelCount(int32_t count) override;
    void setData(int32_t channel, int32_t level) override;
    void stopDevice() override;
    // The sender copies no frame between the two.
    void beginFrame() override;
    void endFrame() override;

    // True while the sender thread streams to an open widget.
    bool streaming() const { return streaming_.load(); }

private:
    void run();
    bool waitForStop(std::chrono::milliseconds pause);

    std::unique_ptr<Transport> transport_;
    std::mutex levelsMutex_;
    Universe universe_;
    // The thread that holds levelsMutex_ for a frame's update, if any.
    std::atomic<std::thread::id> updating_{};

    std::mutex controlMutex_; // start and stop may come from any thread
    std::thread sender_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::atomic<bool> streaming_{false};
};

} // namespace platform::k8062
