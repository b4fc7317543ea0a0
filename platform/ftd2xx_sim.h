#pragma once
// A simulated bus of FTDI chips behind the FT_* calls, for tests.
//
//   platform::ftdi::ScopedSimulation ftdi;              // FT_* now reach the bus
//   auto& dev = ftdi.bus().addDevice("A1B2C3");        // device 0
//   dev.failCall("FT_SetDivisor", platform::FT_IO_ERROR);  // next call fails
//   ... driver code ...
//   dev.callTexts()  -> {"FT_Open(0)", "FT_ResetDevice()", "FT_SetDivisor(12)", ...}
//   dev.writes()     -> the bytes every FT_Write handed to the chip
//
// A device made with addProWidget (or actAsProWidget) answers the console's
// messages like a DMX USB Pro: a serial-number request (label 10) with its
// serial number, a parameters request (label 3) with its parameters; it takes
// set-parameters (4) and DMX output (6, 7) messages, and in flash mode (1)
// accepts pages (2) with "TRUE".
//
// Bytes a device sends to the host arrive in pieces: each pushRx call (and
// each widget reply) is one piece. A read or queue query takes the next piece
// only once the earlier ones are used up, and a read never waits, so a read
// asking for more than the current piece returns short, as a real read does
// when the rest comes after its time-out.
//
// A failed call has no effect besides its log entry and its status.

#include "output/procodec.h"
#include "platform/ftd2xx_backend.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::ftdi {

struct SimCall {
    std::string function;           // e.g. "FT_SetDivisor"
    int device = -1;                // bus index; -1 when the call reached no device
    FT_HANDLE handle = 0;           // the handle passed (0 for FT_ListDevices and FT_Open)
    std::vector<std::int64_t> args; // the other arguments, in order (FT_Read, FT_Write: the count)
    std::vector<std::uint8_t> data; // bytes written (FT_Write) or returned (FT_Read)
    FT_STATUS status = FT_OK;
    // The write time-out the call was given (ms; calls that reached a device),
    // what libftdi would bound the call's transfer by.
    std::uint32_t timeoutMs = 0;
    // "FT_SetDataCharacteristics(8, 2, 0)"; FT_ListDevices shows its flags in hex.
    std::string text() const;
};

// What the chip was told; its state after FT_Open is the default below.
struct SimLine {
    std::uint16_t divisor = 0;
    std::uint8_t wordLength = FT_BITS_8;
    std::uint8_t stopBits = FT_STOP_BITS_1;
    std::uint8_t parity = FT_PARITY_NONE;
    std::uint16_t flowControl = FT_FLOW_NONE;
    std::uint8_t xon = 0;
    std::uint8_t xoff = 0;
    bool rts = true;
    bool breakOn = false;
    std::uint8_t latency = 16;
    std::uint32_t readTimeout = 0;
    std::uint32_t writeTimeout = 0;
};

// The DMX USB Pro firmware behind a simulated chip.
struct SimWidget {
    std::uint32_t serialNumber = 0x12345678;
    std::uint8_t firmwareLow = 44;
    std::uint8_t firmwareHigh = 1;
    std::uint8_t breakTime = 9;
    std::uint8_t mabTime = 1;
    std::uint8_t fps = 40;
    pro::Bytes userConfig = pro::Bytes(pro::ProMaxUserConfig, 0);
    bool answering = true; // false: takes messages and never replies
    bool flashMode = false;
    int flashPages = 0;

    std::vector<pro::Message> received; // every whole message from the host
    pro::Bytes dmxOut;                  // data of the last label-6 or label-7 message
};

class SimDevice {
public:
    SimDevice(int index, std::string serialNumber, std::string description);

    int index() const { return index_; }
    const std::string& serialNumber() const { return serialNumber_; }
    const std::string& description() const { return description_; }

    // The next `times` calls of `function` (e.g. "FT_Open", "FT_Write") fail
    // with `status`; times < 0: every call until clearFailures().
    void failCall(const std::string& function, FT_STATUS status, int times = 1);
    void clearFailures() { failures_.clear(); }

    // Bytes the device sends to the host, arriving as one piece.
    void pushRx(std::span<const std::uint8_t> bytes);
    // Bytes sent to the host and not read yet.
    std::size_t rxPending() const;

    // Each successful FT_Write's bytes, and all of them joined.
    const std::vector<pro::Bytes>& writes() const { return writes_; }
    pro::Bytes written() const;
    void clearWrites() { writes_.clear(); }

    // A stalled chip takes nothing: every FT_Write waits out its write
    // time-out (see ftdi::writeTimeoutNow) and returns having written nothing.
    void setStalled(bool stalled) { stalled_ = stalled; }
    // A slow chip: the next `times` FT_Writes (times < 0: all, until
    // cutWrites(0, 0)) take only their first `bytes` bytes and then time out,
    // returning at once as if the time-out had just run out.
    void cutWrites(std::size_t bytes, int times = 1) {
        cutBytes_ = bytes;
        cutTimes_ = times;
    }

    bool isOpen() const { return handle_ != 0; }
    FT_HANDLE handle() const { return handle_; }
    const SimLine& line() const { return line_; }
    int openCount() const { return openCount_; }

    // This device's part of the bus log.
    std::vector<SimCall> calls() const;
    std::vector<std::string> callTexts() const;

    // Turns the device into a DMX USB Pro; returns its firmware state.
    SimWidget& actAsProWidget();
    SimWidget* widget() { return widget_.get(); }

private:
    friend class SimBus;
    struct Failure {
        FT_STATUS status;
        int times;
    };
    // The status a call should fail with, or FT_OK; uses up one failure.
    FT_STATUS injected(const std::string& function);
    void received(std::span<const std::uint8_t> bytes);
    void arrive();

    int index_;
    std::string serialNumber_;
    std::string description_;
    std::map<std::string, Failure> failures_;
    FT_HANDLE handle_ = 0;
    SimLine line_;
    int openCount_ = 0;
    std::deque<pro::Bytes> pending_; // pieces not yet arrived
    pro::Bytes available_;           // arrived and not read
    std::vector<pro::Bytes> writes_;
    std::unique_ptr<SimWidget> widget_;
    pro::Parser parser_;
    bool stalled_ = false;
    std::size_t cutBytes_ = 0;
    int cutTimes_ = 0;
};

class SimBus : public Backend {
public:
    SimBus() = default;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Plugs in a chip; devices are numbered 0, 1, ... in this order.
    // An empty serial number becomes "FTSIM" and the index.
    SimDevice& addDevice(std::string serialNumber = {}, std::string description = "FT232R USB UART");
    SimDevice& addProWidget(std::uint32_t serialNumber = 0x12345678);
    SimDevice& device(int index) { return *devices_.at(static_cast<std::size_t>(index)); }
    int deviceCount() const { return static_cast<int>(devices_.size()); }

    // Failures of FT_ListDevices, which reaches no single device; as
    // SimDevice::failCall.
    void failCall(const std::string& function, FT_STATUS status, int times = 1);

    // Every call of `function` (e.g. "FT_Open", "FT_Close") lasts ms before it
    // takes effect, on any device (0: no wait).
    void setCallTime(const std::string& function, int ms);
    // Calls that began while such a slow call was still under way: two
    // threads in the chips at once.
    int overlaps() const { return overlaps_.load(); }

    // Every call, in order.
    const std::vector<SimCall>& calls() const { return calls_; }
    std::vector<std::string> callTexts() const;
    void clearCalls() { calls_.clear(); }

    // No devices, no log, no failures; handles start again at 1.
    void reset();

    FT_STATUS listDevices(void* arg1, void* arg2, std::uint32_t flags) override;
    FT_STATUS open(int deviceNumber, FT_HANDLE* handle) override;
    FT_STATUS close(FT_HANDLE handle) override;
    FT_STATUS resetDevice(FT_HANDLE handle) override;
    FT_STATUS setDivisor(FT_HANDLE handle, std::uint16_t divisor) override;
    FT_STATUS setDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override;
    FT_STATUS setFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                             std::uint8_t xoff) override;
    FT_STATUS clrRts(FT_HANDLE handle) override;
    FT_STATUS setBreak(FT_HANDLE handle, bool on) override;
    FT_STATUS purge(FT_HANDLE handle, std::uint32_t mask) override;
    FT_STATUS setLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) override;
    FT_STATUS setTimeouts(FT_HANDLE handle, std::uint32_t readTimeout, std::uint32_t writeTimeout) override;
    FT_STATUS write(FT_HANDLE handle, const void* buffer, std::uint32_t count,
                    std::uint32_t* written) override;
    FT_STATUS read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* returned) override;
    FT_STATUS getQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) override;

private:
    friend class SimDevice;
    SimDevice* byHandle(FT_HANDLE handle);
    // Logs the call on the device behind handle and returns the status it
    // must give before doing anything: FT_INVALID_HANDLE, an injected
    // failure, or FT_OK. *device is the device to act on when FT_OK.
    FT_STATUS begin(const char* function, FT_HANDLE handle, std::vector<std::int64_t> args,
                    SimDevice** device);
    SimCall& last() { return calls_.back(); }

    std::vector<std::unique_ptr<SimDevice>> devices_;
    std::vector<SimCall> calls_;
    std::map<std::string, SimDevice::Failure> failures_;
    FT_HANDLE nextHandle_ = 1;
    std::map<std::string, int> callTimes_;
    std::atomic<bool> inSlowCall_{false};
    std::atomic<int> overlaps_{0};
    // Marks an overlap, and lasts the call's time.
    void during(const char* function);
};

} // namespace platform::ftdi
