/*
 * Maps each command number to a fixed status. Only command 3 and commands 4/504 reach the device,
 * and only 308/808 write into the buffer; unknown commands answer 1.
 */
#include "usbdmx/commands.h"

#include "usbdmx/frame.h"

#include <array>
#include <thread>

namespace quorvex {

namespace {
// Value-initialised to 512 zeros; command 3 sends it to blank every channel.
const std::array<std::uint8_t, kChannelCount> kBlackout{};
}

std::int32_t ExecuteCommand(std::int32_t command, std::int32_t length, std::uint8_t* buffer,
                            ChannelSink* device) {
    switch (command) {
    case 1:
    case 101:
    case 201:
        return 2;
    case 3:
        if (device) device->SetChannels(kBlackout.data());
        return 512;
    case 4:
    case 504:
        // The answer is the same whether or not the frame was taken.
        if (length >= static_cast<std::int32_t>(kChannelCount) && buffer && device)
            device->SetChannels(buffer);
        return 512;
    case 103:
    case 203:
    case 104:
    case 204:
    case 604:
    case 704:
        std::this_thread::yield();
        return 512;
    case 301:
        return 21;
    case 308:
    case 808:
        // Requires room for 515 bytes, although only the first three are written.
        if (length >= 515 && buffer) {
            buffer[0] = 1;
            buffer[1] = 2;
            buffer[2] = 0;
        }
        return 0;
    case 501:
    case 601:
    case 701:
        return 254;
    case 530:
    case 630:
    case 730:
    case 830:
        return length;
    case 801:
        return length == 253 ? 253 : -1;
    default:
        return 1;
    }
}

} // namespace quorvex
