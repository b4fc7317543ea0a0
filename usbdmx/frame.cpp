#include "usbdmx/frame.h"

namespace quorvex {

OutputFrame::OutputFrame() {
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        groups_[g].index = static_cast<std::uint8_t>(g);
        groups_[g].channels.fill(0);
    }
}

void OutputFrame::SetChannels(const std::uint8_t* channels) {
    // The last group carries only channel 512; its six spare bytes stay 0.
    for (std::size_t i = 0; i < kChannelCount; ++i)
        groups_[i / kChannelsPerGroup].channels[i % kChannelsPerGroup] = channels[i];
}

} // namespace quorvex
