#include "bench/framerecorder.h"

#include "bench/stats.h"

#include <algorithm>

namespace bench {

void FrameRecorder::setData(int32_t channel, int32_t level) {
    if (channel != watched_) return;
    frames_.push_back(
        {nowMs(), static_cast<std::uint8_t>(std::clamp(level, 0, 255)), lateness_ ? lateness_() : NAN});
    if (onFrame_) onFrame_();
}

} // namespace bench
