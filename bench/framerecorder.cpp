/*
 * Records a frame for each setData call on the watched channel, with a timestamp, the level
 * clamped to 0..255 and the tick's lateness. One mutex guards the frames and the start count, and
 * every reader gets a copy.
 */
#include "bench/framerecorder.h"

#include "bench/stats.h"

#include <algorithm>

namespace bench {

void FrameRecorder::startDevice() {
    std::lock_guard lock(mutex_);
    ++starts_;
}

void FrameRecorder::setData(int32_t channel, int32_t level) {
    // Only the watched channel (1, the first one each tick sends) makes a frame. Other channels
    // return before they take the lock.
    if (channel != watched_) return;
    // The timestamp and lateness are read before locking, so a reader holding the lock cannot
    // shift the moment recorded. Without a probe, lateness stays NaN, and a level of 300 is stored
    // as 255.
    const Frame f{nowMs(), static_cast<std::uint8_t>(std::clamp(level, 0, 255)),
                  lateness_ ? lateness_() : NAN};
    std::lock_guard lock(mutex_);
    frames_.push_back(f);
}

void FrameRecorder::clear() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

std::vector<FrameRecorder::Frame> FrameRecorder::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

int FrameRecorder::frameCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(frames_.size());
}

int FrameRecorder::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

} // namespace bench
