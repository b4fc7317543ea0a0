#pragma once
// The DMX USB Pro widget reached through the FT_* calls: finds and opens it,
// checks that it answers, sends DMX output and parameter messages, reads and
// dispatches its messages, and can flash new firmware.
//
//   DMXUSBPRO_Driver pro;
//   if (pro.InitPro(0, 6, false)) ...   // device 0, output label 6
//   pro.Set_DMX_OUT(OutputLevels);      // every output tick: 518-byte message
//   pro.Done();                         // closes, with its "Closed " box
//   pro.Release();                      // closes silently (program end)
//
// Message boxes have an OK button only, no icon, and the program's name as title.

#include "output/procodec.h"
#include "output/stallwatch.h"
#include "platform/ftd2xx.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

class DMXUSBPRO_Driver {
public:
    static constexpr std::size_t DmxSize = 513;    // start code and slots 1..512
    static constexpr std::size_t OutSlotsFed = 64; // slots Set_DMX_OUT takes from the caller
    static constexpr std::size_t ParametersSize = 518;
    // The longest data a widget message carries: a label-5 frame (status,
    // start code, 512 slots). A longer length field is not a widget message.
    static constexpr std::uint16_t MaxReadData = 514;
    static constexpr int FirmwarePages = 96;
    static constexpr std::uint32_t ReadTimeoutMs = 40;

    DMXUSBPRO_Driver() = default;
    ~DMXUSBPRO_Driver();
    DMXUSBPRO_Driver(const DMXUSBPRO_Driver&) = delete;
    DMXUSBPRO_Driver& operator=(const DMXUSBPRO_Driver&) = delete;

    // A widget was opened and answered (or was opened with LeavePortOpen).
    bool IsOpen() const { return isOpen_; }

    // The parameters of the last label-3 reply while open, else 0.
    std::uint8_t Get_FPS() const;
    std::int32_t Get_BreakTime() const;
    std::int32_t Get_MABTime() const;
    // Pending values for Set_ApplyConfig; values out of range are ignored.
    void Set_FPS(std::uint8_t v);       // 1..40
    void Set_BreakTime(std::uint8_t v); // 9..127
    void Set_MABTime(std::uint8_t v);   // 1..127
    // While open, sends the set-parameters message with the pending values.
    void Set_ApplyConfig();

    // Slot chan + 1 (chan 0 is slot 1); std::out_of_range outside 0..511.
    std::uint8_t Get_DMX_OUT(std::int32_t chan) const;
    std::uint8_t Get_DMX_IN(std::int32_t chan) const;
    // "high.low" of the firmware version in the last parameters reply.
    QString Get_FirmwareVersion() const;

    // Copies DMXData(1..64) (element 0 unused) into slots 1..64 and sends the
    // output message, while the widget is open and the message prepared.
    void Set_DMX_OUT(std::span<const std::uint8_t> DMXData);

    // Opens device Portn and checks that a widget answers with its parameters;
    // mode is the output label (6 or 7). A driver that already holds its
    // device closes it first, so choosing the interface again reopens it.
    bool InitPro(std::int32_t Portn, std::uint8_t mode, bool LeavePortOpen);
    // Closes the device, with its "Closed " message; nothing when none is held.
    void Done();
    // Closes the device without any message: the program is ending.
    void Release();

    // The flash-mode message, built and not sent.
    pro::Bytes ENTER_FLASH_MODE() const;
    // Sends the 96 pages of 64 bytes of the firmware file.
    bool Firmware_Flash(const QString& binfile);
    // Asks for the parameters with up to 508 user-configuration bytes.
    void RequestConfig(std::uint16_t userConfigBytes = pro::ProMaxUserConfig);
    // Reads one message and dispatches it; the dispatch result, or nothing
    // when no message arrived.
    std::optional<std::int32_t> ReceivePoll();

    // Bookkeeping, for whoever needs to look.
    platform::FT_HANDLE handle() const { return handle_; }
    std::int32_t initCallCount() const { return initCallCount_; }
    std::uint32_t deviceCount() const { return deviceCount_; }
    platform::FT_STATUS lastStatus() const { return lastStatus_; }
    bool readTimedOut() const { return readTimedOut_; }
    bool readFailed() const { return readFailed_; }
    const std::array<std::uint8_t, ParametersSize>& parameters() const { return parameters_; }

private:
    // Sends a message whole: first the rest of one cut short before, then this
    // one. False when it did not all go (a failure closes the device).
    bool sendMessage(const pro::Bytes& message);
    // begun: bytes are the rest of a message the widget has begun to read.
    bool writeWhole(const pro::Bytes& bytes, bool begun);
    // Reads exactly count bytes, asking only for what is still missing.
    bool readExactly(std::uint8_t* into, std::size_t count);
    std::optional<pro::Bytes> readMessage();
    void closeDevice(bool quiet = false);
    bool failInit(bool leavePortOpen);
    void prepareOutput();
    std::int32_t dispatch(const pro::Bytes& message);

    platform::FT_HANDLE handle_ = 0;
    bool isOpen_ = false;
    bool outputReady_ = false; // the output header is prepared
    std::int32_t portn_ = 0;
    std::uint8_t mode_ = 0;
    std::int32_t initCallCount_ = 0;
    std::uint32_t deviceCount_ = 0;
    platform::FT_STATUS lastStatus_ = platform::FT_OK;
    bool readTimedOut_ = false;
    bool readFailed_ = false;

    // What the chip has not taken of a message cut short by its write time-out.
    pro::Bytes unsent_;
    output::StallWatch stall_;

    std::array<std::uint8_t, DmxSize> dmxOut_{};
    std::array<std::uint8_t, DmxSize> dmxIn_{};
    std::array<std::uint8_t, ParametersSize> parameters_{};
    std::uint8_t breakTime_ = 9;
    std::uint8_t mabTime_ = 1;
    std::uint8_t fps_ = 40;
};
