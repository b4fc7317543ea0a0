#pragma once
// Joysticks of the Linux joystick interface: slot N is /dev/input/jsN.
//
// A slot's device is opened non-blocking on first use and kept open; every
// call first takes in the events the kernel has queued since the last one
// (the kernel also sends the state at opening as events), so a poll always
// sees the latest axes. A device that has gone (or never answers as a
// joystick) is closed and tried again at the next call.

#include "platform/joystick.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace platform::joystick {

// The state of one joystick, built from the kernel's events.
class StickState {
public:
    static constexpr int kMaxAxes = 64;
    static constexpr int kMaxButtons = 32; // the position's button mask holds 32

    // Takes one event of the kernel: type (with or without the init flag),
    // axis or button number, value.
    void apply(std::uint8_t type, std::uint8_t number, std::int16_t value);

    // Which axis numbers carry X, Y and Z (-1: the device has no such axis).
    void setAxes(int count, int x, int y, int z);
    void setButtonCount(int count) { buttonCount_ = count; }

    JoyInfo position() const;
    int buttonCount() const { return buttonCount_; }
    bool hasAxis(int which) const; // 0 X, 1 Y, 2 Z

private:
    std::uint32_t axisPosition(int axis) const;

    int axisCount_ = 0;
    std::array<int, 3> xyz_{-1, -1, -1};
    std::array<std::int16_t, kMaxAxes> axes_{};
    int buttonCount_ = 0;
    std::uint32_t buttons_ = 0;
};

class LinuxJoysticks : public Backend {
public:
    static constexpr std::uint32_t kSlots = 16;

    explicit LinuxJoysticks(QString directory = QStringLiteral("/dev/input"));
    ~LinuxJoysticks() override;
    LinuxJoysticks(const LinuxJoysticks&) = delete;
    LinuxJoysticks& operator=(const LinuxJoysticks&) = delete;

    std::uint32_t numDevs() override { return kSlots; }
    std::uint32_t devCaps(std::uint32_t id, JoyCaps& caps) override;
    std::uint32_t position(std::uint32_t id, JoyInfo& info) override;

private:
    struct Slot {
        int fd = -1;
        StickState state;
        std::string name;
    };

    // Opens the slot's device if needed and takes in its queued events;
    // false when nothing readable is there.
    bool refresh(Slot& slot, std::uint32_t id);
    bool open(Slot& slot, std::uint32_t id);
    static void close(Slot& slot);

    QString directory_;
    std::array<Slot, kSlots> slots_{};
};

} // namespace platform::joystick
