/*
 * Implements Transport over libusb. open builds a private context, opens a device matching the
 * vendor and product ids, activates configuration 1 when another one is active, and claims
 * interface 0. send writes one packet as a blocking interrupt transfer with the 25 ms time-out.
 * close undoes however far open got. Because open starts by closing, the same object can be
 * reopened after the widget was lost.
 */
#include "platform/k8062_device.h"

#include <libusb.h>

namespace platform::k8062 {

namespace {

constexpr uint16_t kVendorId = 0x10CF;
constexpr uint16_t kProductId = 0x8062;
constexpr int kConfiguration = 1;
constexpr int kInterface = 0;
constexpr unsigned char kEndpointOut = 0x01;
constexpr unsigned int kTransferTimeoutMs = 25;

class LibusbTransport : public Transport {
public:
    ~LibusbTransport() override { close(); }

    bool open() override {
        // Ends any earlier session first, so a reopen after a lost widget starts from a new
        // context.
        close();
        if (libusb_init(&context_) != 0) {
            // Cleared so close does not exit a context that was never made.
            context_ = nullptr;
            return false;
        }
        handle_ = libusb_open_device_with_vid_pid(context_, kVendorId, kProductId);
        if (!handle_) {
            close();
            return false;
        }
        // The widget is a HID device, so usbhid usually holds its interface;
        // libusb detaches it on claim and gives it back on release.
        libusb_set_auto_detach_kernel_driver(handle_, 1);
        int configuration = 0;
        // Any failing step unwinds through close; claimed_ is still false there, so no release is
        // attempted on an unclaimed interface.
        if (libusb_get_configuration(handle_, &configuration) != 0 ||
            (configuration != kConfiguration && libusb_set_configuration(handle_, kConfiguration) != 0) ||
            libusb_claim_interface(handle_, kInterface) != 0) {
            close();
            return false;
        }
        claimed_ = true;
        return true;
    }

    SendResult send(const Packet& packet) override {
        // Without a handle, open failed or close ran; reporting Lost ends the sender instead of
        // retrying forever.
        if (!handle_) return SendResult::Lost;
        Packet buffer = packet; // libusb takes a non-const buffer
        int transferred = 0;
        const int rc =
            libusb_interrupt_transfer(handle_, kEndpointOut, buffer.data(), static_cast<int>(buffer.size()),
                                      &transferred, kTransferTimeoutMs);
        // An unplugged widget is treated as gone for good. Time-outs, other errors and partial
        // writes count as Failed, so the sender retries with a fresh frame.
        if (rc == LIBUSB_ERROR_NO_DEVICE) return SendResult::Lost;
        if (rc != 0 || transferred != static_cast<int>(buffer.size())) return SendResult::Failed;
        return SendResult::Sent;
    }

    void close() override {
        if (handle_) {
            if (claimed_) libusb_release_interface(handle_, kInterface);
            libusb_close(handle_);
        }
        // Exited after the handle is closed, because the handle was opened within this context.
        if (context_) libusb_exit(context_);
        // Reset so a later close, such as the destructor's after an explicit close, does nothing.
        handle_ = nullptr;
        context_ = nullptr;
        claimed_ = false;
    }

private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    bool claimed_ = false;
};

} // namespace

std::unique_ptr<Transport> makeLibusbTransport() {
    return std::make_unique<LibusbTransport>();
}

} // namespace platform::k8062
