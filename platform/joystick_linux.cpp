/*
 * Reads joysticks through the Linux joystick device nodes. On every call, slot() lists the
 * directory for jsN names and closes the sticks whose node has vanished. It then refreshes the
 * remaining nodes in ascending N and returns the id-th one that answers. refresh() opens a node
 * lazily and drains its queued js_event records into a StickState, which keeps raw axis values and
 * a button mask and converts them to positions only when read. All device access goes through
 * DeviceCalls, so a test can substitute open, ioctl, read and close.
 */
#include "platform/joystick_linux.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::joystick {

void StickState::apply(std::uint8_t type, std::uint8_t number, std::int16_t value) {
    // Masking off JS_EVENT_INIT lets the state events the kernel sends at opening update the state
    // exactly like live events.
    switch (type & ~JS_EVENT_INIT) {
    case JS_EVENT_AXIS:
        // Axis numbers at or past the reported count, or past 64, are dropped.
        if (number < axisCount_ && number < kMaxAxes) axes_[number] = value;
        break;
    case JS_EVENT_BUTTON:
        if (number < buttonCount_ && number < kMaxButtons) {
            // Button numbers stay below 32, so the shift fits a uint32; for example, button number
            // 5 pressed sets 0x20.
            const std::uint32_t bit = std::uint32_t{1} << number;
            buttons_ = value ? (buttons_ | bit) : (buttons_ & ~bit);
        }
        break;
    default:
        break;
    }
}

void StickState::setAxes(int count, int x, int y, int z) {
    // A count of 80 becomes 64. Any X, Y or Z mapped at or past the count becomes -1; for example,
    // setAxes(2, 0, 1, 2) leaves Z absent.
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

int DeviceCalls::open(const char* path) {
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int DeviceCalls::ioctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

ssize_t DeviceCalls::read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

void DeviceCalls::close(int fd) {
    ::close(fd);
}

LinuxJoysticks::LinuxJoysticks(QString directory, DeviceCalls* calls)
    : directory_(std::move(directory)), calls_(calls ? *calls : kernel_) {}

LinuxJoysticks::~LinuxJoysticks() {
    for (auto& [number, stick] : sticks_)
        close(stick);
}

void LinuxJoysticks::close(Stick& stick) {
    if (stick.fd >= 0) calls_.close(stick.fd);
    stick.fd = -1;
    // Resetting state and name means a reopened node starts from the kernel's fresh opening
    // events, not from stale values.
    stick.state = StickState{};
    stick.name.clear();
}

bool LinuxJoysticks::open(Stick& stick, int number) {
    // For example, directory /dev/input and number 3 give /dev/input/js3.
    const QByteArray path = QFile::encodeName(directory_ + QStringLiteral("/js") + QString::number(number));
    stick.fd = calls_.open(path.constData());
    if (stick.fd < 0) return false;

    std::uint8_t axes = 0, buttons = 0;
    // A node that cannot report both counts is closed and counts as not present.
    if (calls_.ioctl(stick.fd, JSIOCGAXES, &axes) < 0 ||
        calls_.ioctl(stick.fd, JSIOCGBUTTONS, &buttons) < 0) {
        close(stick); // not a joystick
        return false;
    }
    // Drivers may number their axes in another order; the axis map says which is X, Y and Z.
    int xyz[3] = {0, 1, 2};
    std::uint8_t map[ABS_CNT] = {};
    // If the map ioctl fails, the default 0, 1, 2 stands.
    if (calls_.ioctl(stick.fd, JSIOCGAXMAP, map) >= 0) {
        const int codes[3] = {ABS_X, ABS_Y, ABS_Z};
        for (int k = 0; k < 3; ++k) {
            // Starting at -1 leaves an axis absent when the map lacks its code. For example, a map
            // of ABS_X, ABS_Y, ABS_RX, ABS_Z over 4 axes gives X 0, Y 1, Z 3.
            xyz[k] = -1;
            for (int a = 0; a < axes && a < ABS_CNT; ++a)
                if (map[a] == codes[k]) {
                    xyz[k] = a;
                    break;
                }
        }
    }
    stick.state.setAxes(axes, xyz[0], xyz[1], xyz[2]);
    stick.state.setButtonCount(buttons);

    char name[sizeof(JoyCaps::name)] = {};
    // The ioctl is given 31 bytes of the 32-byte buffer, so the last byte stays zero as the
    // terminator.
    if (calls_.ioctl(stick.fd, JSIOCGNAME(sizeof(name) - 1), name) >= 0) stick.name = name;
    return true;
}

bool LinuxJoysticks::refresh(Stick& stick, int number) {
    // The node is opened only while the stick is closed, so one that failed is retried here on the
    // next call.
    if (stick.fd < 0 && !open(stick, number)) return false;
    js_event events[32];
    for (;;) {
        const ssize_t n = calls_.read(stick.fd, events, sizeof(events));
        if (n > 0) {
            // Only whole js_event records are counted from the bytes read.
            for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(js_event)); ++i)
                stick.state.apply(events[i].type, events[i].number, events[i].value);
            // The loop reads again because more than 32 events may be queued.
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true; // all taken in
        // A read of 0 bytes or any other error closes the stick.
        close(stick); // unplugged (ENODEV) or no longer a device
        return false;
    }
}

LinuxJoysticks::Stick* LinuxJoysticks::slot(std::uint32_t id) {
    // The jsN nodes there now, in the order of N. Listed at every call (the
    // blinker asks for the count four times a second), so kept to a readdir.
    std::vector<int> numbers;
    if (DIR* dir = opendir(QFile::encodeName(directory_).constData())) {
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] != 'j' || name[1] != 's' || name[2] == '\0') continue;
            int number = 0;
            const char* digit = name + 2;
            // Parsing stops at 1000, so names such as js1000, js12345 or js0x are skipped.
            for (; *digit >= '0' && *digit <= '9' && number < 1000; ++digit)
                number = number * 10 + (*digit - '0');
            if (*digit == '\0' && number < 1000) numbers.push_back(number);
        }
        closedir(dir);
    }
    // Sorting makes slot order follow N and lets binary_search test whether a node is still there.
    std::sort(numbers.begin(), numbers.end());

    // A node that has gone takes its device with it.
    for (auto it = sticks_.begin(); it != sticks_.end();) {
        if (std::binary_search(numbers.begin(), numbers.end(), it->first)) {
            ++it;
            continue;
        }
        close(it->second);
        it = sticks_.erase(it);
    }

    std::uint32_t present = 0;
    for (const int number : numbers) {
        // operator[] creates a closed Stick for a new node, which refresh then opens.
        Stick& stick = sticks_[number];
        if (!refresh(stick, number)) continue;
        // Nodes that fail are not counted. For example, with js0 failing and js2 answering, id 0
        // returns js2, and nodes after the id-th are not drained on this call.
        if (present++ == id) return &stick;
    }
    return nullptr;
}

std::uint32_t LinuxJoysticks::devCaps(std::uint32_t id, JoyCaps& caps) {
    // Ids 16 and above are rejected without listing; lower ids with no present stick give
    // JoyUnplugged.
    if (id >= kSlots) return JoyBadId;
    const Stick* stick = slot(id);
    if (!stick) return JoyUnplugged;
    // The reset leaves maker and product ids, axis minima and polling periods at 0.
    caps = JoyCaps{};
    std::strncpy(caps.name, stick->name.c_str(), sizeof(caps.name) - 1);
    // An axis reports a maximum of 65535 only when the axis map found it.
    caps.xMax = stick->state.hasAxis(0) ? JoyPositionMax : 0;
    caps.yMax = stick->state.hasAxis(1) ? JoyPositionMax : 0;
    caps.zMax = stick->state.hasAxis(2) ? JoyPositionMax : 0;
    caps.numButtons = static_cast<std::uint32_t>(stick->state.buttonCount());
    return JoyNoError;
}

std::uint32_t LinuxJoysticks::position(std::uint32_t id, JoyInfo& info) {
    if (id >= kSlots) return JoyBadId;
    const Stick* stick = slot(id);
    if (!stick) return JoyUnplugged;
    info = stick->state.position();
    return JoyNoError;
}

} // namespace platform::joystick
