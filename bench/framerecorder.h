#pragma once

// A K8062 that timestamps every frame the console's output tick sends. The
// tick sends channels 1..64 in order, so channel 1 opens a frame; the frame
// carries the level of one watched channel as it left the console. The tick
// may run on a thread of its own: the frames are kept under a lock.

#include "platform/k8062.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace bench {

class FrameRecorder : public platform::k8062::Backend {
public:
    struct Frame {
        double ms;           // monotonic clock, when the tick began sending
        std::uint8_t level;  // the watched channel's level in this frame
        double lateMs = NAN; // how long after its scheduled moment the tick ran
    };

    FrameRecorder() { platform::k8062::setBackend(this); }
    ~FrameRecorder() override { platform::k8062::setBackend(nullptr); }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void startDevice() override;
    void setChannelCount(int32_t) override {}
    void setData(int32_t channel, int32_t level) override;
    void stopDevice() override {}

    void clear();
    std::vector<Frame> frames() const;
    int frameCount() const;
    int starts() const;
    // Tells, inside the tick (on the tick's thread), how late the tick is
    // against its timer's schedule. Set before frames arrive.
    void setLatenessProbe(std::function<double()> f) { lateness_ = std::move(f); }

private:
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::function<double()> lateness_;
    int watched_ = 1;
    int starts_ = 0;
};

} // namespace bench
