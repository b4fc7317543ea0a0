#include "output/prod2xx.h"

#include "output/driverwait.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/services.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <utility>

using namespace platform;

namespace {

void show(const QString& text) {
    MsgBox(text);
}

} // namespace

DMXUSBPRO_Driver::~DMXUSBPRO_Driver() {
    // Also a device held by an opening that failed while told to leave it
    // open. A driver is destroyed only when the program ends, and a box then
    // would stop the operator's exit.
    Release();
}

std::uint8_t DMXUSBPRO_Driver::Get_FPS() const {
    return isOpen_ ? parameters_[8] : 0;
}

std::int32_t DMXUSBPRO_Driver::Get_BreakTime() const {
    return isOpen_ ? parameters_[6] : 0;
}

std::int32_t DMXUSBPRO_Driver::Get_MABTime() const {
    return isOpen_ ? parameters_[7] : 0;
}

void DMXUSBPRO_Driver::Set_FPS(std::uint8_t v) {
    if (v >= 1 && v <= 40) fps_ = v;
}

void DMXUSBPRO_Driver::Set_BreakTime(std::uint8_t v) {
    if (v >= 9 && v <= 127) breakTime_ = v;
}

void DMXUSBPRO_Driver::Set_MABTime(std::uint8_t v) {
    if (v >= 1 && v <= 127) mabTime_ = v;
}

void DMXUSBPRO_Driver::Set_ApplyConfig() {
    if (isOpen_) sendMessage(pro::setParameters(breakTime_, mabTime_, fps_));
}

// chan 0 is slot 1, so -1 reads the start code.
std::uint8_t DMXUSBPRO_Driver::Get_DMX_OUT(std::int32_t chan) const {
    if (chan < -1 || chan > 511) throw std::out_of_range("DMX slot index out of range");
    return dmxOut_[static_cast<std::size_t>(chan) + 1];
}

std::uint8_t DMXUSBPRO_Driver::Get_DMX_IN(std::int32_t chan) const {
    if (chan < -1 || chan > 511) throw std::out_of_range("DMX slot index out of range");
    return dmxIn_[static_cast<std::size_t>(chan) + 1];
}

QString DMXUSBPRO_Driver::Get_FirmwareVersion() const {
    return QStringLiteral("%1.%2").arg(parameters_[5]).arg(parameters_[4]);
}

void DMXUSBPRO_Driver::Set_DMX_OUT(std::span<const std::uint8_t> DMXData) {
    const std::size_t last = std::min(OutSlotsFed, DMXData.empty() ? 0 : DMXData.size() - 1);
    for (std::size_t i = 1; i <= last; ++i)
        dmxOut_[i] = DMXData[i];
    // Only a checked widget gets output: while an opening waits for its
    // answer, a tick must not send a message without its header.
    if (!isOpen_ || !outputReady_) return;
    sendMessage(pro::encode(mode_, dmxOut_));
}

void DMXUSBPRO_Driver::prepareOutput() {
    outputReady_ = true;
    dmxOut_.fill(0);
    dmxIn_.fill(0);
}

bool DMXUSBPRO_Driver::InitPro(std::int32_t Portn, std::uint8_t mode, bool LeavePortOpen) {
    portn_ = Portn;
    mode_ = mode;
    ++initCallCount_;
    if (mode != pro::LABEL_DMX_OUT && mode != pro::LABEL_DMX_OUT_ALT) return false;
    // A device still held from an earlier opening would make FT_Open fail.
    if (handle_ != 0) closeDevice();

    std::uint32_t count = 0;
    lastStatus_ = FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    if (lastStatus_ != FT_OK) return false;
    deviceCount_ = count;
    if (count == 0) show(QStringLiteral("Found %1 Device(s)").arg(count));
    if (Portn < 0 || static_cast<std::int64_t>(Portn) > static_cast<std::int64_t>(count) - 1) return false;

    lastStatus_ = FT_Open(Portn, &handle_);
    if (lastStatus_ != FT_OK) {
        handle_ = 0;
        return false;
    }
    if ((lastStatus_ = FT_Purge(handle_, FT_PURGE_RX)) != FT_OK ||
        (lastStatus_ = FT_Purge(handle_, FT_PURGE_TX)) != FT_OK ||
        (lastStatus_ = FT_SetLatencyTimer(handle_, 1)) != FT_OK ||
        (lastStatus_ = FT_SetTimeouts(handle_, ReadTimeoutMs, 0)) != FT_OK)
        return failInit(LeavePortOpen);

    if (LeavePortOpen) {
        isOpen_ = true;
        prepareOutput();
        return true;
    }

    output::driverSleep(50);
    yield();
    output::driverSleep(40);
    yield();
    sendMessage(pro::parametersRequest(0));
    yield();
    output::driverSleep(40);
    yield();

    const std::optional<pro::Bytes> reply = readMessage();
    if (!reply) {
        // One more try, only in the first opening of the driver's life.
        if (initCallCount_ < 2) {
            closeDevice();
            return InitPro(Portn, mode, false);
        }
        return failInit(LeavePortOpen);
    }
    // Anything but a parameters reply is not a widget: let the device go.
    if (reply->size() < pro::ProHeaderSize || (*reply)[0] != pro::ProStartDelimiter ||
        (*reply)[1] != pro::LABEL_GET_CFG)
        return failInit(LeavePortOpen);

    isOpen_ = true;
    parameters_.fill(0);
    std::copy_n(reply->begin(), std::min(reply->size(), parameters_.size()), parameters_.begin());
    if ((lastStatus_ = FT_SetTimeouts(handle_, ReadTimeoutMs, 0)) != FT_OK) return failInit(LeavePortOpen);
    prepareOutput();
    sendMessage(pro::encode(mode_, dmxOut_));
    return true;
}

bool DMXUSBPRO_Driver::failInit(bool leavePortOpen) {
    if (!leavePortOpen) Done();
    return false;
}

void DMXUSBPRO_Driver::Done() {
    closeDevice();
}

void DMXUSBPRO_Driver::Release() {
    closeDevice(true);
}

void DMXUSBPRO_Driver::closeDevice(bool quiet) {
    // A device already let go (a failed read closes it) is not closed twice.
    if (handle_ == 0) {
        isOpen_ = false;
        return;
    }
    const FT_HANDLE h = handle_;
    // The widget is left in step for whoever opens it next: the rest of a
    // message cut short goes out first.
    if (!unsent_.empty()) {
        std::uint32_t written = 0;
        FT_Write(h, unsent_.data(), static_cast<std::uint32_t>(unsent_.size()), &written);
        unsent_.clear();
    }
    stall_ = {};
    lastStatus_ = FT_Close(h);
    handle_ = 0;
    isOpen_ = false;
    if (quiet) return;
    if (lastStatus_ == FT_OK)
        show(QStringLiteral("Closed %1").arg(h));
    else
        show(QStringLiteral("Close Failed on device handle %1").arg(h));
}

bool DMXUSBPRO_Driver::sendMessage(const pro::Bytes& message) {
    if (handle_ == 0) return false;
    // The widget is still reading a message cut short: its rest goes first, or
    // the widget would take the new message's bytes for the old one's data.
    // Until it has gone, newer messages are dropped (a late frame).
    if (!unsent_.empty()) {
        const pro::Bytes rest = std::exchange(unsent_, {});
        if (!writeWhole(rest, true)) return false;
    }
    return writeWhole(message, false);
}

bool DMXUSBPRO_Driver::writeWhole(const pro::Bytes& bytes, bool begun) {
    std::uint32_t written = 0;
    lastStatus_ = FT_Write(handle_, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
    if (lastStatus_ != FT_OK) {
        closeDevice();
        return false;
    }
    if (written >= bytes.size()) {
        stall_.whole();
        return true;
    }
    // Late. What the widget has begun to read must be finished; a message it
    // has seen nothing of is only dropped.
    if (begun || written > 0) unsent_.assign(bytes.begin() + written, bytes.end());
    if (stall_.cut(services().clock().now())) {
        unsent_.clear(); // a stalled widget is not waited for again
        closeDevice();
    }
    return false;
}

bool DMXUSBPRO_Driver::readExactly(std::uint8_t* into, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        std::uint32_t returned = 0;
        lastStatus_ = FT_Read(handle_, into + total, static_cast<std::uint32_t>(count - total), &returned);
        if (lastStatus_ != FT_OK) {
            readFailed_ = true;
            return false;
        }
        if (returned == 0) {
            readTimedOut_ = true;
            return false;
        }
        // Never more than asked, whatever the library reports.
        total += std::min<std::size_t>(returned, count - total);
    }
    return true;
}

std::optional<pro::Bytes> DMXUSBPRO_Driver::readMessage() {
    if (handle_ == 0) return std::nullopt;
    std::uint32_t queued = 0;
    lastStatus_ = FT_GetQueueStatus(handle_, &queued);
    if (lastStatus_ != FT_OK) {
        closeDevice();
        return std::nullopt;
    }
    if (queued == 0) return std::nullopt;

    readTimedOut_ = readFailed_ = false;
    pro::Bytes message(pro::ProHeaderSize);
    if (!readExactly(message.data(), pro::ProHeaderSize)) return std::nullopt;
    if (message[0] != pro::ProStartDelimiter) return std::nullopt;
    const std::uint16_t length = static_cast<std::uint16_t>(message[2] | message[3] << 8);
    if (length > MaxReadData) {
        readFailed_ = true;
        return std::nullopt;
    }
    message.resize(pro::ProHeaderSize + length + 1);
    if (!readExactly(message.data() + pro::ProHeaderSize, length + 1u)) return std::nullopt;
    if (message.back() != pro::ProEndDelimiter) return std::nullopt;
    return message;
}

std::optional<std::int32_t> DMXUSBPRO_Driver::ReceivePoll() {
    const auto message = readMessage();
    if (!message) return std::nullopt;
    return dispatch(*message);
}

std::int32_t DMXUSBPRO_Driver::dispatch(const pro::Bytes& message) {
    const std::span<const std::uint8_t> data(message.data() + pro::ProHeaderSize,
                                             message.size() - pro::ProOverhead);
    switch (message[1]) {
    case pro::LABEL_DMX_IN:
        // A status byte, then the start code and the slots received.
        if (!data.empty()) {
            const auto frame = data.subspan(1);
            std::copy_n(frame.begin(), std::min(frame.size(), dmxIn_.size()), dmxIn_.begin());
        }
        return 0;
    case pro::LABEL_GET_CFG:
        parameters_.fill(0);
        std::copy_n(message.begin(), std::min(message.size(), parameters_.size()), parameters_.begin());
        return 0;
    case pro::LABEL_CHANGE_OF_STATE:
        // Slots beyond the 512 a universe has are dropped.
        for (const pro::Change& c : pro::changeOfState(data))
            if (c.index >= 0 && static_cast<std::size_t>(c.index) < dmxIn_.size())
                dmxIn_[static_cast<std::size_t>(c.index)] = c.value;
        return 0;
    case pro::LABEL_FLASH_PAGE: {
        static constexpr std::uint8_t accepted[] = {'T', 'R', 'U', 'E'};
        if (data.size() >= 4 && std::equal(data.begin(), data.begin() + 4, accepted)) return 254;
        if (data.empty() || data[0] != 'T') return 255;
        return 0;
    }
    default:
        return 1;
    }
}

pro::Bytes DMXUSBPRO_Driver::ENTER_FLASH_MODE() const {
    return pro::flashMode();
}

void DMXUSBPRO_Driver::RequestConfig(std::uint16_t userConfigBytes) {
    sendMessage(pro::parametersRequest(std::min(userConfigBytes, pro::ProMaxUserConfig)));
}

bool DMXUSBPRO_Driver::Firmware_Flash(const QString& binfile) {
    QFile file(binfile);
    if (!file.open(QIODevice::ReadOnly)) {
        show(file.errorString());
        return false;
    }
    // A short file would flash pages past its end: refuse it like an empty one,
    // before the widget is put into flash mode.
    constexpr qint64 firmwareSize = qint64{FirmwarePages} * pro::ProFlashPageSize;
    if (file.size() < firmwareSize) {
        show(QStringLiteral("Firmware file is %1 bytes, %2 expected").arg(file.size()).arg(firmwareSize));
        return false;
    }
    sendMessage(pro::flashMode());
    output::driverSleep(10);
    for (int page = 0; page < FirmwarePages; ++page) {
        std::array<std::uint8_t, pro::ProFlashPageSize> bytes{};
        if (file.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) !=
            static_cast<qint64>(bytes.size())) {
            show(file.errorString());
            return false;
        }
        sendMessage(pro::flashPage(bytes));
        output::driverSleep(50);
        yield();
        output::driverSleep(20);
        const auto reply = readMessage();
        if (!reply || dispatch(*reply) != 254) return false;
    }
    show(QStringLiteral("Firmware Updated"));
    file.close();
    RequestConfig();
    return true;
}
