#pragma once

// A K8062 that timestamps every frame the console's output tick sends. The
// tick sends channels 1..64 in order, so channel 1 opens a frame; the frame
// carries the level of one watched channel as it left the console.

#include "platform/k8062.h"

#include <cmath>
#include <functional>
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

    void startDevice() override { ++starts_; }
    void setChannelCount(int32_t) override {}
    void setData(int32_t channel, int32_t level) override;
    void stopDevice() override {}

    void clear() { frames_.clear(); }
    const std::vector<Frame>& frames() const { return frames_; }
    int starts() const { return starts_; }
    // Runs after every recorded frame (inside the output tick).
    void setOnFrame(std::function<void()> f) { onFrame_ = std::move(f); }
    // Tells, inside the tick, how late the tick is against its timer's schedule.
    void setLatenessProbe(std::function<double()> f) { lateness_ = std::move(f); }

private:
    std::vector<Frame> frames_;
    std::function<void()> onFrame_;
    std::function<double()> lateness_;
    int watched_ = 1;
    int starts_ = 0;
};

} // namespace bench
