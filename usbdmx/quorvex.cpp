// The library's entry points and its one per-process state.
#include "usbdmx/quorvex.h"

#include "usbdmx/commands.h"
#include "usbdmx/discovery.h"
#include "usbdmx/writer.h"

#include <memory>
#include <mutex>
#include <unistd.h>

namespace quorvex {
namespace {

class Library {
public:
    // Runs when the library is unloaded or the process exits: no writer may
    // outlive the code it runs.
    ~Library() {
        if (writer_) writer_->Stop();
    }

    // noexcept: nothing may unwind into a C caller.
    std::int32_t Command(std::int32_t command, std::int32_t length, std::uint8_t* buffer) noexcept {
        // Whatever command comes first starts the device, once, even when that fails.
        std::call_once(startAttempted_, [this] { StartUp(); });
        return ExecuteCommand(command, length, buffer, DeviceReady ? &frames_ : nullptr);
    }

private:
    void StartUp() noexcept {
        DataPipe pipe;
        try {
            frames_.Reset();
            pipe = OpenDataPipe(DeviceDirectory());
            if (pipe.fd < 0) return;
            writer_ = std::make_unique<Writer>(pipe.fd, frames_);
            pipe.fd = -1; // the writer closes it from now on
            DeviceReady = writer_->Start();
            if (!DeviceReady) writer_.reset();
        } catch (...) {
            // Out of memory during start-up: carry on without a device.
            if (pipe.fd >= 0) close(pipe.fd);
            writer_.reset();
            DeviceReady = false;
        }
    }

    std::once_flag startAttempted_;
    bool DeviceReady = false;
    FrameExchange frames_;
    std::unique_ptr<Writer> writer_;
};

Library library;

} // namespace
} // namespace quorvex

// Both exports go straight to the library's own code. Calling one export from
// the other would go through the dynamic linker, which hands the call to a
// function of the same name in the host (an executable linked -rdynamic, a
// library loaded RTLD_GLOBAL, a shim forwarding to us) if it has one.
extern "C" {

int32_t FerrantCommand(int32_t command, int32_t length, uint8_t* buffer) {
    return quorvex::library.Command(command, length, buffer);
}

int32_t QuorvexCommand(int32_t command, int32_t length, uint8_t* buffer) {
    return quorvex::library.Command(command, length, buffer);
}
}
