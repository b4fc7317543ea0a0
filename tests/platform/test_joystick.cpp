// The joystick layer: the axis scale, the argument checks of the three calls,
// the switch between backends, the state built from the kernel's events, and
// the Linux backend without a joystick and with joystick nodes whose device
// calls a test plays.

#include "platform/joystick.h"
#include "platform/joystick_linux.h"
#include "platform/joystick_sim.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <linux/input.h>
#include <linux/joystick.h>

using namespace platform;
using namespace platform::joystick;

namespace {

TEST(JoystickAxis, KernelRangeStretchesOntoTheFullPositionRange) {
    const struct {
        int value;
        std::uint32_t position;
    } cases[] = {{-32768, 0}, {-32767, 0}, {-1, 32766}, {0, 32768}, {1, 32769}, {32767, 65535}};
    for (const auto& k : cases)
        EXPECT_EQ(axisToPosition(static_cast<std::int16_t>(k.value)), k.position) << k.value;

    std::uint32_t previous = 0;
    for (int v = -32768; v <= 32767; ++v) {
        const std::uint32_t p = axisToPosition(static_cast<std::int16_t>(v));
        ASSERT_LE(p, JoyPositionMax) << v;
        ASSERT_GE(p, previous) << v;
        previous = p;
    }
}

TEST(JoystickCalls, ArgumentsAreCheckedAndFailuresLeaveTheRecords) {
    ScopedSimulation joy(2);
    joy.sticks().plug(0);

    JoyCaps caps;
    caps.xMax = 7;
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof(caps) - 1), JoyBadParameter);
    EXPECT_EQ(joyGetDevCapsA(0, nullptr, sizeof(caps)), JoyBadParameter);
    EXPECT_EQ(joyGetDevCapsA(2, &caps, sizeof(caps)), JoyBadId);
    EXPECT_EQ(joyGetDevCapsA(std::uintptr_t{1} << 40, &caps, sizeof(caps)), JoyBadId);
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof(caps)), JoyUnplugged);
    EXPECT_EQ(caps.xMax, 7u);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof(caps)), JoyNoError);
    EXPECT_EQ(caps.xMax, JoyPositionMax);

    JoyInfo info;
    info.x = 9;
    EXPECT_EQ(joyGetPos(0, nullptr), JoyBadParameter);
    EXPECT_EQ(joyGetPos(2, &info), JoyBadId);
    EXPECT_EQ(joyGetPos(1, &info), JoyUnplugged);
    EXPECT_EQ(info.x, 9u);
    joy.sticks().setPosition(0, 1, 2, 3, 4);
    EXPECT_EQ(joyGetPos(0, &info), JoyNoError);
    EXPECT_EQ(info.x, 1u);
    EXPECT_EQ(info.buttons, 4u);
    EXPECT_EQ(joyGetNumDevs(), 2u);
}

TEST(JoystickCalls, TheSimulationGivesTheCallsBackWhenItEnds) {
    Backend* original = &backend();
    {
        ScopedSimulation joy;
        EXPECT_EQ(&backend(), &joy.sticks());
    }
    EXPECT_EQ(&backend(), original);
}

TEST(JoystickState, EventsBuildTheAxesAndButtons) {
    StickState s;
    s.setAxes(4, 3, 1, -1); // X is the device's axis 3; no Z
    s.setButtonCount(3);
    s.apply(JS_EVENT_AXIS | JS_EVENT_INIT, 3, -32767);
    s.apply(JS_EVENT_AXIS, 1, 32767);
    s.apply(JS_EVENT_AXIS, 0, 32767); // not X, Y or Z
    s.apply(JS_EVENT_AXIS, 9, 12345); // past the device's axes
    s.apply(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 1);
    s.apply(JS_EVENT_BUTTON, 2, 1);
    s.apply(JS_EVENT_BUTTON, 7, 1); // past the device's buttons
    JoyInfo p = s.position();
    EXPECT_EQ(p.x, 0u);
    EXPECT_EQ(p.y, 65535u);
    EXPECT_EQ(p.z, 0u) << "a missing axis reads 0";
    EXPECT_EQ(p.buttons, 0b101u);
    s.apply(JS_EVENT_BUTTON, 0, 0);
    s.apply(JS_EVENT_AXIS, 3, 0);
    p = s.position();
    EXPECT_EQ(p.buttons, 0b100u);
    EXPECT_EQ(p.x, 32768u);
    EXPECT_TRUE(s.hasAxis(0));
    EXPECT_FALSE(s.hasAxis(2));

    // Axis numbers past the device's axes name no axis.
    s.setAxes(2, 0, 1, 2);
    EXPECT_FALSE(s.hasAxis(2));
}

TEST(LinuxJoysticks, NothingReadableWithoutAJoystickDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file that is not a joystick in slot 1: it opens but does not answer as one.
    QFile notAStick(dir.filePath("js1"));
    ASSERT_TRUE(notAStick.open(QIODevice::WriteOnly));
    notAStick.write("12345678");
    notAStick.close();

    LinuxJoysticks sticks(dir.path());
    EXPECT_EQ(sticks.numDevs(), LinuxJoysticks::kSlots);
    for (std::uint32_t id = 0; id < 3; ++id) {
        JoyInfo info;
        info.x = 5;
        JoyCaps caps;
        caps.xMax = 5;
        EXPECT_EQ(sticks.position(id, info), JoyUnplugged) << id;
        EXPECT_EQ(sticks.devCaps(id, caps), JoyUnplugged) << id;
        EXPECT_EQ(info.x, 5u);
        EXPECT_EQ(caps.xMax, 5u);
    }
    JoyInfo info;
    EXPECT_EQ(sticks.position(LinuxJoysticks::kSlots, info), JoyBadId);
}

// Joysticks behind their nodes' device calls: each node of the test
// directory named here opens as a joystick with these axes and name, and
// reads the events queued for it.
class FakeSticks : public DeviceCalls {
public:
    struct Stick {
        std::string name;
        std::uint8_t axes = 2;
        std::vector<js_event> queued;
        bool gone = false; // reads fail as after unplugging
    };

    explicit FakeSticks(const QString& directory) : directory_(directory) {}

    // Makes node jsN with a joystick behind it; its X and Y at these kernel values.
    Stick& plug(int number, std::string name, std::int16_t x, std::int16_t y) {
        QFile node(directory_ + QStringLiteral("/js%1").arg(number));
        EXPECT_TRUE(node.open(QIODevice::WriteOnly));
        Stick& s = sticks_[path(number)];
        s = Stick{std::move(name), 2, {}, false};
        s.queued.push_back({.time = 0, .value = x, .type = JS_EVENT_AXIS | JS_EVENT_INIT, .number = 0});
        s.queued.push_back({.time = 0, .value = y, .type = JS_EVENT_AXIS | JS_EVENT_INIT, .number = 1});
        return s;
    }
    void unplug(int number) {
        QFile::remove(directory_ + QStringLiteral("/js%1").arg(number));
        sticks_[path(number)].gone = true;
    }

    int open(const char* p) override {
        const auto it = sticks_.find(p);
        if (it == sticks_.end()) {
            errno = ENOENT;
            return -1;
        }
        open_[next_] = &it->second;
        return next_++;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        Stick& s = *open_.at(fd);
        if (request == JSIOCGAXES) {
            *static_cast<std::uint8_t*>(argument) = s.axes;
        } else if (request == JSIOCGBUTTONS) {
            *static_cast<std::uint8_t*>(argument) = 0;
        } else if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {
            std::strncpy(static_cast<char*>(argument), s.name.c_str(), _IOC_SIZE(request));
        } else {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        Stick& s = *open_.at(fd);
        if (s.gone) {
            errno = ENODEV;
            return -1;
        }
        const std::size_t n = std::min(size / sizeof(js_event), s.queued.size());
        if (n == 0) {
            errno = EAGAIN;
            return -1;
        }
        std::memcpy(buffer, s.queued.data(), n * sizeof(js_event));
        s.queued.erase(s.queued.begin(), s.queued.begin() + std::ptrdiff_t(n));
        return ssize_t(n * sizeof(js_event));
    }
    void close(int fd) override { open_.erase(fd); }

    std::size_t openDevices() const { return open_.size(); }

private:
    std::string path(int number) const {
        return QFile::encodeName(directory_ + QStringLiteral("/js%1").arg(number)).toStdString();
    }

    QString directory_;
    std::map<std::string, Stick> sticks_;
    std::map<int, Stick*> open_;
    int next_ = 3;
};

// The present joysticks answer as slots 0, 1, ... in the order of their node
// numbers, so slots and the count agree: the test the pan and tilt keys make.
TEST(LinuxJoysticks, ThePresentJoysticksAreNumberedInOrderFromZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeSticks fake(dir.path());
    LinuxJoysticks sticks(dir.path(), &fake);
    const auto count = [&] {
        int n = 0;
        for (std::uint32_t id = 0; id < sticks.numDevs(); ++id) {
            JoyInfo info;
            n += sticks.position(id, info) == JoyNoError;
        }
        return n;
    };
    const auto x = [&](std::uint32_t id) {
        JoyInfo info;
        info.x = 99999;
        return sticks.position(id, info) == JoyNoError ? int(info.x) : -1;
    };

    // A lone joystick at js1 is slot 0.
    fake.plug(1, "Lone Stick", 32767, 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(x(0), 65535);
    EXPECT_EQ(x(1), -1);
    JoyCaps caps;
    ASSERT_EQ(sticks.devCaps(0, caps), JoyNoError);
    EXPECT_STREQ(caps.name, "Lone Stick") << "the kernel's name, where maker and product are asked for";
    EXPECT_EQ(caps.xMax, JoyPositionMax);

    // js0 and js3 join; a node that is not a joystick (js2) takes no slot.
    fake.plug(3, "Third", 0, 0);
    fake.plug(0, "First", -32767, 0);
    QFile notAStick(dir.filePath("js2"));
    ASSERT_TRUE(notAStick.open(QIODevice::WriteOnly));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(x(0), 0);
    EXPECT_EQ(x(1), 65535);
    EXPECT_EQ(x(2), 32768);
    ASSERT_EQ(sticks.devCaps(2, caps), JoyNoError);
    EXPECT_STREQ(caps.name, "Third");

    // Unplugging js0 moves the others down; the lone one left is slot 0 again.
    fake.unplug(0);
    fake.unplug(3);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(x(0), 65535);
    ASSERT_EQ(sticks.devCaps(0, caps), JoyNoError);
    EXPECT_STREQ(caps.name, "Lone Stick");
    EXPECT_EQ(fake.openDevices(), 1u) << "the devices of the unplugged ones are closed";
}

} // namespace
