#pragma once
// Joysticks of the Linux joystick interface, the /dev/input/jsN nodes. The
// joysticks present are numbered from 0 in the order of their node numbers,
// so slot 0 is the first present joystick whatever its N, and slots and the
// count of answering joysticks agree (a lone joystick at js1 is slot 0).
// "Present" is a node that opens and answers as a joystick; the nodes are
// listed again at every call, so unplugging one moves the later ones down.
//
// A joystick's device is opened non-blocking on first use and kept open;
// every call first takes in the events the kernel has queued since the last
// one (the kernel also sends the state at opening as events), so a poll
// always sees the latest axes. A device that has gone (or never answers as a
// joystick) is closed and tried again at the next call. The capability
// record's product name is the kernel's name of the device; its maker and
// product ids are 0.

#include "platform/joystick.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <sys/types.h>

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

// The calls the backend makes on a device node, as the C library has them;
// the kernel's unless a test gives others.
class DeviceCalls {
public:
    virtual ~DeviceCalls() = default;
    virtual int open(const char* path);
    virtual int ioctl(int fd, unsigned long request, void* argument);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual void close(int fd);
};

class LinuxJoysticks : public Backend {
public:
    static constexpr std::uint32_t kSlots = 16;

    // calls: nullptr for the kernel's; the caller keeps ownership.
    explicit LinuxJoysticks(QString directory = QStringLiteral("/dev/input"), DeviceCalls* calls = nullptr);
    ~LinuxJoysticks() override;
    LinuxJoysticks(const LinuxJoysticks&) = delete;
    LinuxJoysticks& operator=(const LinuxJoysticks&) = delete;

    std::uint32_t numDevs() override { return kSlots; }
    std::uint32_t devCaps(std::uint32_t id, JoyCaps& caps) override;
    std::uint32_t position(std::uint32_t id, JoyInfo& info) override;

private:
    struct Stick {
        int fd = -1;
        StickState state;
        std::string name;
    };

    // The id-th present joystick, its queued events taken in; nullptr when
    // fewer are present.
    Stick* slot(std::uint32_t id);
    // Opens node jsN if needed and takes in its queued events; false when
    // nothing readable is there.
    bool refresh(Stick& stick, int number);
    bool open(Stick& stick, int number);
    void close(Stick& stick);

    QString directory_;
    DeviceCalls kernel_;
    DeviceCalls& calls_;
    std::map<int, Stick> sticks_; // by node number N of jsN
};

} // namespace platform::joystick
