// The joystick layer: the axis scale, the argument checks of the three calls,
// the switch between backends, the state built from the kernel's events and
// the Linux backend without a joystick.

#include "platform/joystick.h"
#include "platform/joystick_linux.h"
#include "platform/joystick_sim.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
