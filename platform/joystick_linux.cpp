#include "platform/joystick_linux.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::joystick {

void StickState::apply(std::uint8_t type, std::uint8_t number, std::int16_t value) {
    switch (type & ~JS_EVENT_INIT) {
    case JS_EVENT_AXIS:
        if (number < axisCount_ && number < kMaxAxes) axes_[number] = value;
        break;
    case JS_EVENT_BUTTON:
        if (number < buttonCount_ && number < kMaxButtons) {
            const std::uint32_t bit = std::uint32_t{1} << number;
            buttons_ = value ? (buttons_ | bit) : (buttons_ & ~bit);
        }
        break;
    default:
        break;
    }
}

void StickState::setAxes(int count, int x, int y, int z) {
    axisCount_ = count < 0 ? 0 : (count > kMaxAxes ? kMaxAxes : count);
    xyz_ = {x, y, z};
    for (int& a : xyz_)
        if (a >= axisCount_) a = -1;
}

bool StickState::hasAxis(int which) const {
    return which >= 0 && which < 3 && xyz_[which] >= 0;
}

std::uint32_t StickState::axisPosition(int axis) const {
    // An axis the device lacks reads 0.
    return axis >= 0 ? axisToPosition(axes_[axis]) : 0;
}

JoyInfo StickState::position() const {
    return {axisPosition(xyz_[0]), axisPosition(xyz_[1]), axisPosition(xyz_[2]), buttons_};
}

LinuxJoysticks::LinuxJoysticks(QString directory) : directory_(std::move(directory)) {}

LinuxJoysticks::~LinuxJoysticks() {
    for (Slot& s : slots_)
        close(s);
}

void LinuxJoysticks::close(Slot& slot) {
    if (slot.fd >= 0) ::close(slot.fd);
    slot.fd = -1;
    slot.state = StickState{};
    slot.name.clear();
}

bool LinuxJoysticks::open(Slot& slot, std::uint32_t id) {
    const QByteArray path = QFile::encodeName(directory_ + QStringLiteral("/js") + QString::number(id));
    slot.fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (slot.fd < 0) return false;

    std::uint8_t axes = 0, buttons = 0;
    if (ioctl(slot.fd, JSIOCGAXES, &axes) < 0 || ioctl(slot.fd, JSIOCGBUTTONS, &buttons) < 0) {
        close(slot); // not a joystick
        return false;
    }
    // Drivers may number their axes in another order; the axis map says which is X, Y and Z.
    int xyz[3] = {0, 1, 2};
    std::uint8_t map[ABS_CNT] = {};
    if (ioctl(slot.fd, JSIOCGAXMAP, map) >= 0) {
        const int codes[3] = {ABS_X, ABS_Y, ABS_Z};
        for (int k = 0; k < 3; ++k) {
            xyz[k] = -1;
            for (int a = 0; a < axes && a < ABS_CNT; ++a)
                if (map[a] == codes[k]) {
                    xyz[k] = a;
                    break;
                }
        }
    }
    slot.state.setAxes(axes, xyz[0], xyz[1], xyz[2]);
    slot.state.setButtonCount(buttons);

    char name[sizeof(JoyCaps::name)] = {};
    if (ioctl(slot.fd, JSIOCGNAME(sizeof(name) - 1), name) >= 0) slot.name = name;
    return true;
}

bool LinuxJoysticks::refresh(Slot& slot, std::uint32_t id) {
    if (slot.fd < 0 && !open(slot, id)) return false;
    js_event events[32];
    for (;;) {
        const ssize_t n = ::read(slot.fd, events, sizeof(events));
        if (n > 0) {
            for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(js_event)); ++i)
                slot.state.apply(events[i].type, events[i].number, events[i].value);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true; // all taken in
        close(slot); // unplugged (ENODEV) or no longer a device
        return false;
    }
}

std::uint32_t LinuxJoysticks::devCaps(std::uint32_t id, JoyCaps& caps) {
    if (id >= kSlots) return JoyBadId;
    Slot& slot = slots_[id];
    if (!refresh(slot, id)) return JoyUnplugged;
    caps = JoyCaps{};
    std::strncpy(caps.name, slot.name.c_str(), sizeof(caps.name) - 1);
    caps.xMax = slot.state.hasAxis(0) ? JoyPositionMax : 0;
    caps.yMax = slot.state.hasAxis(1) ? JoyPositionMax : 0;
    caps.zMax = slot.state.hasAxis(2) ? JoyPositionMax : 0;
    caps.numButtons = static_cast<std::uint32_t>(slot.state.buttonCount());
    return JoyNoError;
}

std::uint32_t LinuxJoysticks::position(std::uint32_t id, JoyInfo& info) {
    if (id >= kSlots) return JoyBadId;
    Slot& slot = slots_[id];
    if (!refresh(slot, id)) return JoyUnplugged;
    info = slot.state.position();
    return JoyNoError;
}

} // namespace platform::joystick
