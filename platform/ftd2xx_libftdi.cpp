// FT_* calls on real FTDI chips through libftdi1.
//
// Devices are the FT232-type chips with the factory ids 0403:6001 (the Open
// DMX USB and the DMX USB Pro), numbered in the order libusb lists them.
// libftdi detaches the kernel's serial driver from a chip when it opens it.
//
// libftdi has no receive queue one can ask about, so each open chip keeps its
// own: FT_GetQueueStatus and FT_Read first move what the chip has sent into
// it. The chip answers every bulk read within its latency time, with no data
// when it has none, so a read never blocks longer than that per poll.

#include "platform/ftd2xx_backend.h"

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ftdi {
namespace {

constexpr int kVendor = 0x0403;
constexpr int kProduct = 0x6001;
// Bound of one poll of the chip; it normally answers within its latency time.
constexpr int kPollTimeoutMs = 300;
constexpr int kBaseClock = 3000000;

struct ContextDeleter {
    void operator()(ftdi_context* c) const { ftdi_free(c); }
};
using Context = std::unique_ptr<ftdi_context, ContextDeleter>;

struct DeviceList {
    ftdi_device_list* head = nullptr;
    ~DeviceList() { ftdi_list_free(&head); }
    libusb_device* at(int index) const {
        int i = 0;
        for (auto* node = head; node; node = node->next, ++i)
            if (i == index) return node->dev;
        return nullptr;
    }
};

struct Port {
    Context ctx;
    std::uint8_t busNumber = 0;
    std::uint8_t address = 0;
    ftdi_bits_type bits = BITS_8;
    ftdi_stopbits_type stopBits = STOP_BIT_1;
    ftdi_parity_type parity = NONE;
    std::uint32_t readTimeout = 0;
    std::uint32_t writeTimeout = 0;
    std::vector<std::uint8_t> rx; // received, not yet read
};

class LibftdiBackend final : public Backend {
public:
    FT_STATUS listDevices(void* arg1, void* arg2, std::uint32_t flags) override {
        std::lock_guard lock(mutex_);
        Context ctx(ftdi_new());
        if (!ctx) return FT_INSUFFICIENT_RESOURCES;
        DeviceList list;
        const int count = ftdi_usb_find_all(ctx.get(), &list.head, kVendor, kProduct);
        if (count < 0) return FT_IO_ERROR;

        if (flags == FT_LIST_NUMBER_ONLY) {
            if (arg1 == nullptr) return FT_INVALID_PARAMETER;
            *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(count);
            return FT_OK;
        }
        const bool serial = flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
        const bool description = flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION);
        if ((!serial && !description) || arg2 == nullptr) return FT_INVALID_PARAMETER;
        const auto index = reinterpret_cast<std::uintptr_t>(arg1);
        if (index >= static_cast<std::uintptr_t>(count)) return FT_DEVICE_NOT_FOUND;
        char text[FT_LIST_TEXT_SIZE] = {};
        libusb_device* dev = list.at(static_cast<int>(index));
        const int rc = serial
                           ? ftdi_usb_get_strings(ctx.get(), dev, nullptr, 0, nullptr, 0, text, sizeof text)
                           : ftdi_usb_get_strings(ctx.get(), dev, nullptr, 0, text, sizeof text, nullptr, 0);
        if (rc < 0) return FT_IO_ERROR;
        text[FT_LIST_TEXT_SIZE - 1] = '\0';
        std::memcpy(arg2, text, std::strlen(text) + 1);
        return FT_OK;
    }

    FT_STATUS open(int deviceNumber, FT_HANDLE* handle) override {
        std::lock_guard lock(mutex_);
        if (handle == nullptr) return FT_INVALID_PARAMETER;
        *handle = 0;
        auto port = std::make_unique<Port>();
        port->ctx.reset(ftdi_new());
        if (!port->ctx) return FT_INSUFFICIENT_RESOURCES;
        DeviceList list;
        const int count = ftdi_usb_find_all(port->ctx.get(), &list.head, kVendor, kProduct);
        if (count < 0) return FT_IO_ERROR;
        if (deviceNumber < 0 || deviceNumber >= count) return FT_DEVICE_NOT_FOUND;
        libusb_device* dev = list.at(deviceNumber);
        port->busNumber = libusb_get_bus_number(dev);
        port->address = libusb_get_device_address(dev);
        // One handle per chip: a second open of a chip we hold must fail,
        // as it does for a chip claimed by another program.
        for (const auto& [h, p] : ports_)
            if (p->busNumber == port->busNumber && p->address == port->address) return FT_DEVICE_NOT_OPENED;
        if (ftdi_usb_open_dev(port->ctx.get(), dev) < 0) return FT_DEVICE_NOT_OPENED;
        port->ctx->usb_read_timeout = kPollTimeoutMs;
        const FT_HANDLE h = nextHandle_++;
        if (nextHandle_ == 0) nextHandle_ = 1;
        ports_[h] = std::move(port);
        *handle = h;
        return FT_OK;
    }

    FT_STATUS close(FT_HANDLE handle) override {
        std::lock_guard lock(mutex_);
        auto it = ports_.find(handle);
        if (it == ports_.end()) return FT_INVALID_HANDLE;
        const int rc = ftdi_usb_close(it->second->ctx.get());
        ports_.erase(it); // the handle is gone either way
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS resetDevice(FT_HANDLE handle) override {
        return withPort(handle, [](Port& p) {
            p.rx.clear();
            return ftdi_usb_reset(p.ctx.get()) < 0 ? FT_IO_ERROR : FT_OK;
        });
    }

    FT_STATUS setDivisor(FT_HANDLE handle, std::uint16_t divisor) override {
        return withPort(handle, [divisor](Port& p) {
            // The chip's own encoding: 0 means 3 MBd, 1 means 2 MBd.
            const int baud = divisor == 0 ? kBaseClock : divisor == 1 ? 2000000 : kBaseClock / divisor;
            const int rc = ftdi_set_baudrate(p.ctx.get(), baud);
            return rc == -1 ? FT_INVALID_BAUD_RATE : rc < 0 ? FT_IO_ERROR : FT_OK;
        });
    }

    FT_STATUS setDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) ||
            (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) || parity > FT_PARITY_SPACE)
            return withPort(handle, [](Port&) { return FT_INVALID_PARAMETER; });
        return withPort(handle, [=](Port& p) {
            const auto bits = wordLength == FT_BITS_7 ? BITS_7 : BITS_8;
            const auto stop = stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1;
            const auto par =
                static_cast<ftdi_parity_type>(parity); // same order: none, odd, even, mark, space
            if (ftdi_set_line_property(p.ctx.get(), bits, stop, par) < 0) return FT_IO_ERROR;
            p.bits = bits;
            p.stopBits = stop;
            p.parity = par;
            return FT_OK;
        });
    }

    FT_STATUS setFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                             std::uint8_t xoff) override {
        return withPort(handle, [=](Port& p) {
            int rc = 0;
            switch (flowControl) {
            case FT_FLOW_NONE:
                rc = ftdi_setflowctrl(p.ctx.get(), SIO_DISABLE_FLOW_CTRL);
                break;
            case FT_FLOW_RTS_CTS:
                rc = ftdi_setflowctrl(p.ctx.get(), SIO_RTS_CTS_HS);
                break;
            case FT_FLOW_DTR_DSR:
                rc = ftdi_setflowctrl(p.ctx.get(), SIO_DTR_DSR_HS);
                break;
            case FT_FLOW_XON_XOFF:
                rc = ftdi_setflowctrl_xonxoff(p.ctx.get(), xon, xoff);
                break;
            default:
                return FT_INVALID_PARAMETER;
            }
            return rc < 0 ? FT_IO_ERROR : FT_OK;
        });
    }

    FT_STATUS clrRts(FT_HANDLE handle) override {
        return withPort(handle,
                        [](Port& p) { return ftdi_setrts(p.ctx.get(), 0) < 0 ? FT_IO_ERROR : FT_OK; });
    }

    FT_STATUS setBreak(FT_HANDLE handle, bool on) override {
        return withPort(handle, [on](Port& p) {
            const int rc =
                ftdi_set_line_property2(p.ctx.get(), p.bits, p.stopBits, p.parity, on ? BREAK_ON : BREAK_OFF);
            return rc < 0 ? FT_IO_ERROR : FT_OK;
        });
    }

    FT_STATUS purge(FT_HANDLE handle, std::uint32_t mask) override {
        return withPort(handle, [mask](Port& p) {
            if (mask & FT_PURGE_RX) {
                p.rx.clear();
                if (ftdi_tciflush(p.ctx.get()) < 0) return FT_IO_ERROR;
            }
            if ((mask & FT_PURGE_TX) && ftdi_tcoflush(p.ctx.get()) < 0) return FT_IO_ERROR;
            return FT_OK;
        });
    }

    FT_STATUS setLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) override {
        return withPort(handle, [milliseconds](Port& p) {
            if (milliseconds == 0) return FT_INVALID_PARAMETER;
            return ftdi_set_latency_timer(p.ctx.get(), milliseconds) < 0 ? FT_IO_ERROR : FT_OK;
        });
    }

    FT_STATUS setTimeouts(FT_HANDLE handle, std::uint32_t readTimeout, std::uint32_t writeTimeout) override {
        return withPort(handle, [=](Port& p) {
            p.readTimeout = readTimeout;
            p.writeTimeout = writeTimeout;
            return FT_OK;
        });
    }

    FT_STATUS write(FT_HANDLE handle, const void* buffer, std::uint32_t count,
                    std::uint32_t* written) override {
        if (written) *written = 0;
        if ((buffer == nullptr && count > 0) || written == nullptr)
            return withPort(handle, [](Port&) { return FT_INVALID_PARAMETER; });
        return withPort(handle, [=](Port& p) {
            // libusb directly, not ftdi_write_data: that reports a time-out as a
            // failure and drops how much the chip took before it, and a slow
            // chip is not a dead one.
            auto* bytes = const_cast<unsigned char*>(static_cast<const unsigned char*>(buffer));
            const auto chunk = static_cast<std::uint32_t>(std::max(p.ctx->writebuffer_chunksize, 64u));
            std::uint32_t done = 0;
            while (done < count) {
                int took = 0;
                const int rc = libusb_bulk_transfer(
                    p.ctx->usb_dev, static_cast<unsigned char>(p.ctx->in_ep), bytes + done,
                    static_cast<int>(std::min(count - done, chunk)), &took, p.ctx->usb_write_timeout);
                done += static_cast<std::uint32_t>(std::max(took, 0));
                *written = done;
                if (rc == LIBUSB_ERROR_TIMEOUT)
                    return FT_OK; // late: the rest is the caller's to send or drop
                if (rc < 0) return FT_IO_ERROR;
            }
            return FT_OK;
        });
    }

    FT_STATUS read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned) override {
        if (returned) *returned = 0;
        if ((buffer == nullptr && count > 0) || returned == nullptr)
            return withPort(handle, [](Port&) { return FT_INVALID_PARAMETER; });
        return withPort(handle, [=](Port& p) {
            using Clock = std::chrono::steady_clock;
            const auto deadline = Clock::now() + std::chrono::milliseconds(p.readTimeout);
            while (p.rx.size() < count) {
                if (!poll(p)) return FT_IO_ERROR;
                if (p.rx.size() >= count || Clock::now() >= deadline) break;
            }
            const std::size_t n = std::min<std::size_t>(count, p.rx.size());
            std::copy_n(p.rx.begin(), n, static_cast<std::uint8_t*>(buffer));
            p.rx.erase(p.rx.begin(), p.rx.begin() + static_cast<long>(n));
            *returned = static_cast<std::uint32_t>(n);
            return FT_OK;
        });
    }

    FT_STATUS getQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) override {
        if (rxBytes) *rxBytes = 0;
        if (rxBytes == nullptr) return withPort(handle, [](Port&) { return FT_INVALID_PARAMETER; });
        return withPort(handle, [=](Port& p) {
            if (!poll(p)) return FT_IO_ERROR;
            *rxBytes = static_cast<std::uint32_t>(p.rx.size());
            return FT_OK;
        });
    }

private:
    template <typename F> FT_STATUS withPort(FT_HANDLE handle, F&& action) {
        std::lock_guard lock(mutex_);
        auto it = ports_.find(handle);
        if (it == ports_.end()) return FT_INVALID_HANDLE;
        // libftdi bounds writes and control requests alike by this.
        it->second->ctx->usb_write_timeout =
            static_cast<int>(std::min<std::uint32_t>(writeTimeoutNow(it->second->writeTimeout), 1u << 30));
        return action(*it->second);
    }

    // Moves what the chip has received into the port's queue. False on a
    // USB failure (for instance the cable was pulled).
    static bool poll(Port& p) {
        unsigned char chunk[4096];
        for (;;) {
            const int rc = ftdi_read_data(p.ctx.get(), chunk, sizeof chunk);
            if (rc == LIBUSB_ERROR_TIMEOUT) return true; // the chip sent nothing within the poll bound
            if (rc < 0) return false;
            p.rx.insert(p.rx.end(), chunk, chunk + rc);
            if (rc < static_cast<int>(sizeof chunk)) return true;
        }
    }

    std::mutex mutex_;
    std::map<FT_HANDLE, std::unique_ptr<Port>> ports_;
    FT_HANDLE nextHandle_ = 1;
};

} // namespace

Backend& libftdiBackend() {
    static LibftdiBackend backend;
    return backend;
}

} // namespace platform::ftdi
