/*
 * The simulated backend: each FT_* call first sleeps for any call time set for its function, then
 * logs a SimCall on the bus and resolves its handle to a SimDevice. It then applies any failure
 * injected for that function and finally changes the device's line settings or byte queues. Bytes
 * a device takes are kept per write and, when the device acts as a Pro widget, parsed into
 * messages; the widget's replies are queued as received data. Received data waits in pending
 * pieces, and a read or queue check makes at most one piece available at a time.
 */
#include "platform/ftd2xx_sim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform::ftdi {

// FT_ListDevices' first argument is its flags, so it is shown as eight hex digits
// (FT_LIST_NUMBER_ONLY prints as 0x80000000); every other argument is printed in decimal.
std::string SimCall::text() const {
    std::string out = function + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        if (i == 0 && function == "FT_ListDevices") {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08llX", static_cast<unsigned long long>(args[i]));
            out += hex;
        } else {
            out += std::to_string(args[i]);
        }
    }
    return out + ")";
}

SimDevice::SimDevice(int index, std::string serialNumber, std::string description)
    : index_(index), serialNumber_(std::move(serialNumber)), description_(std::move(description)) {}

// Replaces any earlier failure set for that function; times is how many calls fail, and a value of
// 0 or below never runs out (see injected).
void SimDevice::failCall(const std::string& function, FT_STATUS status, int times) {
    failures_[function] = Failure{status, times};
}

// Returns the status the call must fail with, or FT_OK when none is set. With times 2, the first
// call leaves 1, the second reaches 0 and erases the entry, and the third gets FT_OK.
FT_STATUS SimDevice::injected(const std::string& function) {
    auto it = failures_.find(function);
    if (it == failures_.end()) return FT_OK;
    const FT_STATUS status = it->second.status;
    if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
    return status;
}

// Each non-empty push stays a separate piece, so it reaches a reader only after every earlier
// piece has been read out; an empty span adds nothing.
void SimDevice::pushRx(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) pending_.emplace_back(bytes.begin(), bytes.end());
}

// Counts the available piece and every pending one, whereas FT_GetQueueStatus reports only the
// available piece.
std::size_t SimDevice::rxPending() const {
    std::size_t n = available_.size();
    for (const auto& piece : pending_)
        n += piece.size();
    return n;
}

// Moves the next pending piece forward only once the available one is used up, so a read never
// mixes two pieces: two queued replies of 6 and 8 bytes take two reads even when 64 bytes are
// asked.
void SimDevice::arrive() {
    if (available_.empty() && !pending_.empty()) {
        available_ = std::move(pending_.front());
        pending_.pop_front();
    }
}

// Every write the device took, joined in the order it took them.
pro::Bytes SimDevice::written() const {
    pro::Bytes all;
    for (const auto& w : writes_)
        all.insert(all.end(), w.begin(), w.end());
    return all;
}

// Created on the first call, and the same widget is returned after that; written bytes are parsed
// only once the widget exists.
SimWidget& SimDevice::actAsProWidget() {
    if (!widget_) widget_ = std::make_unique<SimWidget>();
    return *widget_;
}

// The parser keeps a partial message across writes, so a message split over two FT_Write calls is
// handled when its last byte arrives; each complete message is recorded before its reply is built.
void SimDevice::received(std::span<const std::uint8_t> bytes) {
    if (!widget_) return;
    SimWidget& w = *widget_;
    parser_.feed(bytes);
    while (auto message = parser_.next()) {
        w.received.push_back(*message);
        const pro::Bytes& d = message->data;
        pro::Bytes reply;
        switch (message->label) {
        case pro::LABEL_SERIAL: {
            const std::uint32_t s = w.serialNumber;
            const std::uint8_t data[] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                                         static_cast<std::uint8_t>(s >> 16),
                                         static_cast<std::uint8_t>(s >> 24)};
            reply = pro::encode(pro::LABEL_SERIAL, data);
            break;
        }
        case pro::LABEL_GET_CFG: {
            // The first two request bytes are a little-endian length, so 0x02 0x01 asks for 258
            // bytes. That is cut to the smaller of ProMaxUserConfig and the stored config size and
            // appended after firmware low, firmware high, break, MAB and fps.
            std::size_t wanted = d.size() >= 2 ? static_cast<std::size_t>(d[0] | d[1] << 8) : 0;
            wanted = std::min({wanted, std::size_t{pro::ProMaxUserConfig}, w.userConfig.size()});
            pro::Bytes data = {w.firmwareLow, w.firmwareHigh, w.breakTime, w.mabTime, w.fps};
            data.insert(data.end(), w.userConfig.begin(), w.userConfig.begin() + static_cast<long>(wanted));
            reply = pro::encode(pro::LABEL_GET_CFG, data);
            break;
        }
        case pro::LABEL_SET_CFG:
            // A shorter message is ignored; bytes 0 and 1 are not used here, and bytes 2 to 4 set
            // break, MAB and fps.
            if (d.size() >= 5) {
                w.breakTime = d[2];
                w.mabTime = d[3];
                w.fps = d[4];
            }
            break;
        case pro::LABEL_DMX_OUT:
        case pro::LABEL_DMX_OUT_ALT:
            w.dmxOut = d;
            break;
        case pro::LABEL_FLASH_MODE:
            w.flashMode = true;
            break;
        case pro::LABEL_FLASH_PAGE:
            // A page is counted and answered only after a LABEL_FLASH_MODE message; before that it
            // gets no reply.
            if (w.flashMode) {
                ++w.flashPages;
                const std::uint8_t ok[] = {'T', 'R', 'U', 'E'};
                reply = pro::encode(pro::LABEL_FLASH_PAGE, ok);
            }
            break;
        default:
            break;
        }
        // With answering off, messages are still recorded and the state changes, but no reply is
        // queued, so a reader gets nothing.
        if (w.answering && !reply.empty()) pushRx(reply);
    }
}

// Filters the bus log by this device's index; a call made with an unknown handle is logged with
// device -1 and belongs to no device.
std::vector<SimCall> SimDevice::calls() const {
    std::vector<SimCall> mine;
    const auto& all = simBus().calls();
    std::copy_if(all.begin(), all.end(), std::back_inserter(mine),
                 [this](const SimCall& c) { return c.device == index_; });
    return mine;
}

std::vector<std::string> SimDevice::callTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : calls())
        texts.push_back(c.text());
    return texts;
}

// The index is the device's position on the bus, which is also its FT_Open number; an empty serial
// becomes FTSIM plus the index, so the third device is FTSIM2.
SimDevice& SimBus::addDevice(std::string serialNumber, std::string description) {
    const int index = deviceCount();
    if (serialNumber.empty()) serialNumber = "FTSIM" + std::to_string(index);
    devices_.push_back(std::make_unique<SimDevice>(index, std::move(serialNumber), std::move(description)));
    return *devices_.back();
}

// The serial text uses only the low 24 bits as six hex digits: 0x12345678 lists as EN345678, while
// the widget answers LABEL_SERIAL with all four bytes.
SimDevice& SimBus::addProWidget(std::uint32_t serialNumber) {
    char text[16];
    std::snprintf(text, sizeof text, "EN%06X", serialNumber & 0xFFFFFF);
    SimDevice& dev = addDevice(text, "DMX USB PRO");
    dev.actAsProWidget().serialNumber = serialNumber;
    return dev;
}

// Bus-wide failures are kept apart from device ones; in this file FT_ListDevices reads them, since
// that call has no device.
void SimBus::failCall(const std::string& function, FT_STATUS status, int times) {
    failures_[function] = SimDevice::Failure{status, times};
}

std::vector<std::string> SimBus::callTexts() const {
    std::vector<std::string> texts;
    for (const auto& c : calls_)
        texts.push_back(c.text());
    return texts;
}

// Dropping the devices makes every handle issued so far unknown, and handle numbering restarts at
// 1.
void SimBus::reset() {
    devices_.clear();
    calls_.clear();
    failures_.clear();
    nextHandle_ = 1;
    callTimes_.clear();
    overlaps_.store(0);
}

void SimBus::setCallTime(const std::string& function, int ms) {
    callTimes_[function] = ms;
}

// A call that starts while another sleeps in a slow call is counted in overlaps_, which shows FT_*
// calls made from two threads at once. The call then sleeps for its function's configured time, if
// that is above 0.
void SimBus::during(const char* function) {
    if (inSlowCall_.load()) ++overlaps_;
    const auto it = callTimes_.find(function);
    if (it == callTimes_.end() || it->second <= 0) return;
    inSlowCall_.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
    inSlowCall_.store(false);
}

// Handle 0 means "no device", and closed devices hold 0, so without this guard handle 0 would
// match a closed device.
SimDevice* SimBus::byHandle(FT_HANDLE handle) {
    if (handle == 0) return nullptr;
    for (auto& d : devices_)
        if (d->handle_ == handle) return d.get();
    return nullptr;
}

// Logs the call before any check, so failed calls and calls with unknown handles appear in the log
// too. An unknown handle gives FT_INVALID_HANDLE, otherwise any injected status applies. timeoutMs
// is recorded through writeTimeoutNow, so inside a WriteBudget it is what is left of the budget.
FT_STATUS SimBus::begin(const char* function, FT_HANDLE handle, std::vector<std::int64_t> args,
                        SimDevice** device) {
    during(function);
    SimDevice* dev = byHandle(handle);
    calls_.push_back(SimCall{function, dev ? dev->index_ : -1, handle, std::move(args), {}, FT_OK});
    FT_STATUS status = dev ? dev->injected(function) : FT_INVALID_HANDLE;
    last().status = status;
    if (dev) last().timeoutMs = writeTimeoutNow(dev->line_.writeTimeout);
    *device = dev;
    return status;
}

// The index is logged only for by-index flags, and an injected failure takes precedence over every
// argument check.
FT_STATUS SimBus::listDevices(void* arg1, void* arg2, std::uint32_t flags) {
    during("FT_ListDevices");
    std::vector<std::int64_t> args{flags};
    const bool byIndex = (flags & FT_LIST_BY_INDEX) != 0;
    const auto index = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(arg1));
    if (byIndex) args.push_back(index);
    calls_.push_back(SimCall{"FT_ListDevices", -1, 0, std::move(args), {}, FT_OK});

    FT_STATUS status = FT_OK;
    if (auto it = failures_.find("FT_ListDevices"); it != failures_.end()) {
        status = it->second.status;
        if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
    } else if (flags == FT_LIST_NUMBER_ONLY) {
        if (arg1 == nullptr)
            status = FT_INVALID_PARAMETER;
        else
            *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(deviceCount());
    } else if (flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) ||
               flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION)) {
        if (arg2 == nullptr) {
            status = FT_INVALID_PARAMETER;
        } else if (index < 0 || index >= deviceCount()) {
            status = FT_DEVICE_NOT_FOUND;
        } else {
            const SimDevice& dev = device(static_cast<int>(index));
            const std::string& text =
                (flags & FT_OPEN_BY_SERIAL_NUMBER) ? dev.serialNumber() : dev.description();
            // Text is cut to FT_LIST_TEXT_SIZE - 1 characters so the terminating 0 still fits in
            // the caller's buffer.
            const std::size_t n = std::min(text.size(), std::size_t{FT_LIST_TEXT_SIZE - 1});
            std::memcpy(arg2, text.data(), n);
            static_cast<char*>(arg2)[n] = '\0';
        }
    } else {
        status = FT_INVALID_PARAMETER;
    }
    last().status = status;
    return status;
}

// A null handle pointer or a missing device is checked before injection, and an injected FT_Open
// failure wins over the already-open check. A successful open resets the line settings to
// SimLine's defaults and drops partial parser input, but keeps received bytes still queued.
FT_STATUS SimBus::open(int deviceNumber, FT_HANDLE* handle) {
    during("FT_Open");
    const bool exists = deviceNumber >= 0 && deviceNumber < deviceCount();
    calls_.push_back(SimCall{"FT_Open", exists ? deviceNumber : -1, 0, {deviceNumber}, {}, FT_OK});
    FT_STATUS status = FT_OK;
    if (handle == nullptr) {
        status = FT_INVALID_PARAMETER;
    } else if (!exists) {
        status = FT_DEVICE_NOT_FOUND;
    } else {
        SimDevice& dev = device(deviceNumber);
        status = dev.injected("FT_Open");
        if (status == FT_OK && dev.isOpen()) status = FT_DEVICE_NOT_OPENED;
        if (status == FT_OK) {
            // Handles keep rising across devices and reopens until reset(), so a stale handle
            // never names a newly opened device.
            dev.handle_ = nextHandle_++;
            dev.line_ = SimLine{};
            dev.parser_.clear();
            ++dev.openCount_;
            *handle = dev.handle_;
        }
    }
    if (status != FT_OK && handle != nullptr) *handle = 0;
    last().status = status;
    return status;
}

// Clearing handle_ makes later calls with the old handle fail with FT_INVALID_HANDLE.
FT_STATUS SimBus::close(FT_HANDLE handle) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_Close", handle, {}, &dev);
    if (status == FT_OK) dev->handle_ = 0;
    return status;
}

// Drops every received byte and ends a break; the other line settings stay as they were set.
FT_STATUS SimBus::resetDevice(FT_HANDLE handle) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_ResetDevice", handle, {}, &dev);
    if (status == FT_OK) {
        dev->pending_.clear();
        dev->available_.clear();
        dev->line_.breakOn = false;
    }
    return status;
}

FT_STATUS SimBus::setDivisor(FT_HANDLE handle, std::uint16_t divisor) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_SetDivisor", handle, {divisor}, &dev);
    if (status == FT_OK) dev->line_.divisor = divisor;
    return status;
}

FT_STATUS SimBus::setDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                         std::uint8_t parity) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_SetDataCharacteristics", handle, {wordLength, stopBits, parity}, &dev);
    if (status != FT_OK) return status;
    // Argument checks come after handle and injection checks; bad values log FT_INVALID_PARAMETER
    // and leave the line settings unchanged.
    if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) ||
        (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) || parity > FT_PARITY_SPACE)
        return last().status = FT_INVALID_PARAMETER;
    dev->line_.wordLength = wordLength;
    dev->line_.stopBits = stopBits;
    dev->line_.parity = parity;
    return status;
}

FT_STATUS SimBus::setFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                 std::uint8_t xoff) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_SetFlowControl", handle, {flowControl, xon, xoff}, &dev);
    if (status != FT_OK) return status;
    if (flowControl != FT_FLOW_NONE && flowControl != FT_FLOW_RTS_CTS && flowControl != FT_FLOW_DTR_DSR &&
        flowControl != FT_FLOW_XON_XOFF)
        return last().status = FT_INVALID_PARAMETER;
    dev->line_.flowControl = flowControl;
    dev->line_.xon = xon;
    dev->line_.xoff = xoff;
    return status;
}

FT_STATUS SimBus::clrRts(FT_HANDLE handle) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_ClrRts", handle, {}, &dev);
    if (status == FT_OK) dev->line_.rts = false;
    return status;
}

FT_STATUS SimBus::setBreak(FT_HANDLE handle, bool on) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin(on ? "FT_SetBreakOn" : "FT_SetBreakOff", handle, {}, &dev);
    if (status == FT_OK) dev->line_.breakOn = on;
    return status;
}

FT_STATUS SimBus::purge(FT_HANDLE handle, std::uint32_t mask) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_Purge", handle, {mask}, &dev);
    // Only the receive side has anything to empty, because a write is taken or refused within the
    // call itself.
    if (status == FT_OK && (mask & FT_PURGE_RX)) {
        dev->pending_.clear();
        dev->available_.clear();
    }
    return status;
}

FT_STATUS SimBus::setLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_SetLatencyTimer", handle, {milliseconds}, &dev);
    if (status != FT_OK) return status;
    if (milliseconds == 0) return last().status = FT_INVALID_PARAMETER;
    dev->line_.latency = milliseconds;
    return status;
}

FT_STATUS SimBus::setTimeouts(FT_HANDLE handle, std::uint32_t readTimeout, std::uint32_t writeTimeout) {
    SimDevice* dev = nullptr;
    const FT_STATUS status = begin("FT_SetTimeouts", handle, {readTimeout, writeTimeout}, &dev);
    if (status == FT_OK) {
        dev->line_.readTimeout = readTimeout;
        dev->line_.writeTimeout = writeTimeout;
    }
    return status;
}

FT_STATUS SimBus::write(FT_HANDLE handle, const void* buffer, std::uint32_t count, std::uint32_t* written) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_Write", handle, {count}, &dev);
    if (status == FT_OK && ((buffer == nullptr && count > 0) || written == nullptr))
        status = last().status = FT_INVALID_PARAMETER;
    if (status != FT_OK) {
        if (written) *written = 0;
        return status;
    }
    // A stalled device sleeps for the time-out begin logged, takes nothing and still returns
    // FT_OK, as a late real write does.
    if (dev->stalled_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(last().timeoutMs));
        *written = 0;
        return status;
    }
    std::uint32_t taken = count;
    // Each cut write takes at most cutBytes_: with cutBytes_ 10, a 25-byte write reports 10. A
    // negative cutTimes_ cuts every write, and a positive one counts down to 0, after which writes
    // are taken whole.
    if (dev->cutTimes_ != 0) {
        taken = static_cast<std::uint32_t>(std::min<std::size_t>(count, dev->cutBytes_));
        if (dev->cutTimes_ > 0) --dev->cutTimes_;
    }
    *written = taken;
    // Nothing taken means nothing is logged as data, stored or parsed.
    if (taken == 0) return status;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    pro::Bytes data(bytes, bytes + taken);
    last().data = data;
    dev->writes_.push_back(data);
    dev->received(data);
    return status;
}

FT_STATUS SimBus::read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_Read", handle, {count}, &dev);
    if (status == FT_OK && ((buffer == nullptr && count > 0) || returned == nullptr))
        status = last().status = FT_INVALID_PARAMETER;
    if (status != FT_OK) {
        if (returned) *returned = 0;
        return status;
    }
    // Never waits for the read time-out: it returns at most count bytes of the one available
    // piece, and the rest of that piece stays for the next read.
    dev->arrive();
    const std::size_t n = std::min<std::size_t>(count, dev->available_.size());
    std::copy_n(dev->available_.begin(), n, static_cast<std::uint8_t*>(buffer));
    last().data.assign(dev->available_.begin(), dev->available_.begin() + static_cast<long>(n));
    dev->available_.erase(dev->available_.begin(), dev->available_.begin() + static_cast<long>(n));
    *returned = static_cast<std::uint32_t>(n);
    return status;
}

FT_STATUS SimBus::getQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) {
    SimDevice* dev = nullptr;
    FT_STATUS status = begin("FT_GetQueueStatus", handle, {}, &dev);
    if (status == FT_OK && rxBytes == nullptr) status = last().status = FT_INVALID_PARAMETER;
    if (status != FT_OK) {
        if (rxBytes) *rxBytes = 0;
        return status;
    }
    // arrive() is called first, so a reply queued by an earlier write counts; the result covers
    // only the current piece.
    dev->arrive();
    *rxBytes = static_cast<std::uint32_t>(dev->available_.size());
    return status;
}

// A function-local static, created on first use and shared by every caller, whether or not the
// simulation is selected.
SimBus& simBus() {
    static SimBus bus;
    return bus;
}

// SimBus itself is the Backend, so the simulated calls go straight to the bus methods above.
Backend& simulatedBackend() {
    return simBus();
}

} // namespace platform::ftdi
