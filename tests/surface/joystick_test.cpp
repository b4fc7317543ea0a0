// Joystick pan and tilt: assigning and freeing the channels in both layouts,
// the polls' scaling and what they write when the stick cannot be read, and
// the joystick count that decides whether the keys work at all.

#include "keys.h"

using platform::joystick::JoyCall;

namespace {

// panPolling and tiltPolling report whether the HiResTimer9 and HiResTimer10 polls are enabled.
// tick advances the simulated clock by 50, which the cases rely on to run each enabled poll again.
struct Joystick : KeyDesk {
    // One readable joystick in slot 0.
    void oneStick() { joy.sticks().plug(0); }
    void tick() { sim.clock().advance(50); }
    bool panPolling() const { return w.HiResTimer9->isEnabled(); }
    bool tiltPolling() const { return w.HiResTimer10->isEnabled(); }
};

TEST_F(Joystick, PanChannelFollowsTheXAxisAndTiltTheInvertedYAxis) {
    singlePreset();
    oneStick();
    w.Pan_Click();
    click(7);
    EXPECT_EQ(w.ChannelState[7], ChannelPan);
    EXPECT_EQ(w.JoyPanChannel, 7);
    EXPECT_TRUE(panPolling());
    EXPECT_EQ(face(7), ChannelKeyPan);
    EXPECT_EQ(number(7), Blue);

    w.Tilt_Click();
    click(8);
    EXPECT_EQ(w.ChannelState[8], ChannelTilt);
    EXPECT_EQ(w.JoyTiltChannel, 8);
    EXPECT_TRUE(tiltPolling());
    EXPECT_EQ(face(8), ChannelKeyTilt);
    EXPECT_EQ(number(8), Orange);

    struct Case {
        std::uint32_t position;
        int pan, tilt;
    };
    const Case cases[] = {
        {0, 0, 255}, {65535, 255, 0}, {32767, 127, 128}, {32768, 128, 127}, {257, 1, 254},
    };
    // A level is the position divided by 257 and rounded, so 0..65535 spans 0..255. For example,
    // 32767 gives 127.498, which rounds to 127, and 32768 gives 127.502, which rounds to 128; tilt
    // is 255 minus that, giving 128 and 127.
    for (const Case& k : cases) {
        joy.sticks().setPosition(0, k.position, k.position);
        tick();
        EXPECT_EQ(w.OutputLevels[7], k.pan) << k.position;
        EXPECT_EQ(w.OutputLevels[8], k.tilt) << k.position;
    }
    // Switching the modes off keeps the channels on the stick.
    w.Tilt_Click();
    // With tilt mode off, full scale still gives pan 255 and tilt 255 − 255 = 0.
    joy.sticks().setPosition(0, 65535, 65535);
    tick();
    EXPECT_EQ(w.OutputLevels[7], 255);
    EXPECT_EQ(w.OutputLevels[8], 0);
}

TEST_F(Joystick, PollsWriteWhatTheRecordHoldsWhenTheStickCannotBeRead) {
    oneStick();
    platform::JoyCaps caps;
    caps.xMin = 1000; // level 4
    caps.yMin = 2000; // level 255 - 8
    caps.xMax = caps.yMax = 65535;
    joy.sticks().setCaps(0, caps);
    joy.sticks().setPosition(0, 65535, 65535);
    w.JoyPanChannel = 3;
    w.JoyTiltChannel = 4;

    // Each poll reads the device caps twice and then the position, all for slot 0. Here the
    // position read succeeds, so 65535 gives 255.
    joy.sticks().clearCalls();
    w.HiResTimer9_Timer();
    const std::vector<JoyCall> order = {
        {JoyCall::Kind::DevCaps, 0}, {JoyCall::Kind::DevCaps, 0}, {JoyCall::Kind::Position, 0}};
    EXPECT_EQ(joy.sticks().calls(), order);
    EXPECT_EQ(w.OutputLevels[3], 255);

    // Position unreadable: the minima stay in the record.
    joy.sticks().failPosition(0, true);
    // With the position read failing, the record keeps the minima. 1000 ÷ 257 ≈ 3.9 rounds to 4,
    // and 2000 ÷ 257 ≈ 7.8 rounds to 8, which tilt writes as 247.
    w.HiResTimer9_Timer();
    w.HiResTimer10_Timer();
    EXPECT_EQ(w.OutputLevels[3], 4);
    EXPECT_EQ(w.OutputLevels[4], 247);

    // Nothing readable: the record keeps what it held.
    joy.sticks().unplug(0);
    // The outputs are zeroed first, so the 4 and 247 seen afterwards must have been written again
    // by the polls from the record left by the earlier reads.
    w.OutputLevels[3] = w.OutputLevels[4] = 0;
    w.HiResTimer9_Timer();
    w.HiResTimer10_Timer();
    EXPECT_EQ(w.OutputLevels[3], 4);
    EXPECT_EQ(w.OutputLevels[4], 247);

    // No channel assigned: the stick is read, nothing is written.
    joy.sticks().plug(0);
    w.JoyPanChannel = 0;
    const auto before = w.OutputLevels;
    joy.sticks().clearCalls();
    // All three reads still happen with JoyPanChannel at 0, yet every level still equals the copy
    // taken before.
    w.HiResTimer9_Timer();
    EXPECT_EQ(joy.sticks().calls().size(), 3u);
    EXPECT_EQ(w.OutputLevels, before);
}

TEST_F(Joystick, AssigningAnotherChannelFreesThePreviousOneAndASecondClickFreesIt) {
    singlePreset();
    oneStick();
    w.PresetA[9] = 0;
    w.Pan_Click();
    click(7);
    // Channel 7 is set to 200, so the 0 expected below shows that freeing re-mixes the channel
    // rather than leaving the stick's level on it.
    w.OutputLevels[7] = 200; // as the poll left it
    click(9);
    EXPECT_EQ(w.ChannelState[7], ChannelFree);
    EXPECT_EQ(w.OutputLevels[7], 0) << "re-mixed: no preset, no submaster level";
    EXPECT_EQ(face(7), ChannelKeyOff);
    EXPECT_EQ(number(7), Grey);
    EXPECT_EQ(w.ChannelState[9], ChannelPan);
    EXPECT_EQ(w.JoyPanChannel, 9);
    EXPECT_TRUE(panPolling());

    // A freed channel with a preset gets its preset level back.
    w.PresetA[9] = 77;
    w.OutputLevels[9] = 200;
    click(9);
    EXPECT_EQ(w.ChannelState[9], ChannelFree);
    EXPECT_EQ(w.JoyPanChannel, 0);
    EXPECT_FALSE(panPolling());
    EXPECT_EQ(w.OutputLevels[9], 77);
    EXPECT_EQ(face(9), ChannelKeyOff);

    // The previous pan channel in a group not shown is freed and re-mixed too.
    click(2);
    w.OutputLevels[2] = 90;
    w.PageChoise_Click(2);
    // Group 2 shows channels 33..64, so key 1 is channel 33. Channel 2, now out of sight, is freed
    // and re-mixed to 0.
    click(1); // channel 33
    EXPECT_EQ(w.ChannelState[2], ChannelFree);
    EXPECT_EQ(w.OutputLevels[2], 0);
    EXPECT_EQ(w.JoyPanChannel, 33);
    w.PageChoise_Click(1);
    EXPECT_EQ(face(2), ChannelKeyOff) << "painted by its state when its group shows again";
}

TEST_F(Joystick, PanKeySwitchesAnOnChannelOffBeforeTakingIt) {
    singlePreset();
    oneStick();
    w.PageChoise_Click(2);
    w.OnOffBtn_Click();
    // On group 2, key 3 is channel 35, which on/off mode switches on.
    click(3);
    ASSERT_EQ(w.ChannelState[35], ChannelOn);
    w.Pan_Click();
    // In pan mode the first click on this on channel only frees it without taking the axis; the
    // second click then assigns it.
    click(3);
    EXPECT_EQ(w.ChannelState[35], ChannelFree);
    EXPECT_EQ(w.JoyPanChannel, 0);
    EXPECT_FALSE(panPolling());
    click(3);
    EXPECT_EQ(w.ChannelState[35], ChannelPan);
    EXPECT_EQ(w.JoyPanChannel, 35);
}

TEST_F(Joystick, RefusedAssignmentsChangeNothing) {
    struct Case {
        const char* what;
        bool single;
        void (Lumivor::*mode)();
        std::uint8_t state; // of channel 6 before the click on key 6
        int sticks;
    };
    const Case cases[] = {
        {"tilt on an on channel", true, &Lumivor::Tilt_Click, ChannelOn, 1},
        {"pan on a linked channel", true, &Lumivor::Pan_Click, ChannelLinked, 1},
        {"pan on the tilt channel", true, &Lumivor::Pan_Click, ChannelTilt, 1},
        {"tilt on the pan channel", true, &Lumivor::Tilt_Click, ChannelPan, 1},
        {"pan without a joystick", true, &Lumivor::Pan_Click, ChannelFree, 0},
        {"pan with two joysticks", true, &Lumivor::Pan_Click, ChannelFree, 2},
        {"two-preset pan on an on channel", false, &Lumivor::Pan_Click, ChannelOn, 1},
        {"two-preset tilt on a linked channel", false, &Lumivor::Tilt_Click, ChannelLinked, 1},
        {"two-preset tilt with two joysticks", false, &Lumivor::Tilt_Click, ChannelFree, 2},
    };
    for (const Case& k : cases) {
        k.single ? singlePreset() : twoPreset();
        // Slots below the case's count are plugged and the rest of slots 0..2 are unplugged,
        // giving 0, 1 or 2 readable sticks.
        for (std::uint32_t id = 0; id < 3; ++id)
            id < static_cast<std::uint32_t>(k.sticks) ? joy.sticks().plug(id) : joy.sticks().unplug(id);
        (w.*k.mode)();
        w.ChannelState[6] = k.state;
        w.OutputLevels[6] = 66;
        // No assignment paints LampFlash, so an unchanged face shows the key was not repainted.
        w.AllLight[6]->setPicture(LampFlash);
        for (int key : {6, 22}) {
            // In two-preset mode key 22 is channel 6's lower-row key (22 − 16). In single-preset
            // mode key 22 is another channel, so it is skipped.
            if (k.single && key == 22) continue;
            click(key);
            EXPECT_EQ(w.ChannelState[6], k.state) << k.what << " key " << key;
            EXPECT_EQ(w.OutputLevels[6], 66) << k.what;
            EXPECT_EQ(face(6), LampFlash) << k.what;
            EXPECT_EQ(w.JoyPanChannel, 0) << k.what;
            EXPECT_EQ(w.JoyTiltChannel, 0) << k.what;
        }
        (w.*k.mode)();
        w.ChannelState[6] = ChannelFree;
    }
}

TEST_F(Joystick, TwoPresetKeysOfBothRowsAssignTheirChannelAndPaintBothKeys) {
    twoPreset();
    oneStick();
    w.PageChoise_Click(3); // channels 33..48
    w.Tilt_Click();
    // On page 3 the lower-row key 21 is channel 32 + 21 − 16 = 37, the same channel as key 5, so
    // both keys are painted.
    click(21);
    EXPECT_EQ(w.ChannelState[37], ChannelTilt);
    EXPECT_EQ(w.JoyTiltChannel, 37);
    EXPECT_TRUE(tiltPolling());
    for (int k : {5, 21}) {
        EXPECT_EQ(face(k), ChannelKeyTilt) << k;
        EXPECT_EQ(number(k), Orange) << k;
    }
    joy.sticks().setPosition(0, 0, 0);
    tick();
    EXPECT_EQ(w.OutputLevels[37], 255);

    // Another channel takes the axis: both keys of the old one are freed, and it is re-mixed.
    w.PresetB[37] = 0;
    w.PresetA[37] = 0;
    click(6);
    EXPECT_EQ(w.ChannelState[37], ChannelFree);
    EXPECT_EQ(w.OutputLevels[37], 0);
    for (int k : {5, 21})
        EXPECT_EQ(face(k), ChannelKeyOff) << k;
    for (int k : {6, 22})
        EXPECT_EQ(face(k), ChannelKeyTilt) << k;

    // The second click frees it; a preset B level above the submaster side comes back.
    w.PresetB[38] = 120;
    w.BankBLevel = 255;
    // Key 22 is the lower-row key of channel 38, so this is the second click on the tilt channel
    // and frees it. BankBLevel at 255 lets its preset B level of 120 come back.
    click(22);
    EXPECT_EQ(w.ChannelState[38], ChannelFree);
    EXPECT_EQ(w.JoyTiltChannel, 0);
    EXPECT_FALSE(tiltPolling());
    EXPECT_EQ(w.OutputLevels[38], 120);
    for (int k : {6, 22}) {
        EXPECT_EQ(face(k), ChannelKeyOff) << k;
        EXPECT_EQ(number(k), Grey) << k;
    }
}

TEST_F(Joystick, CountAndCapabilityReads) {
    // JoyCount(true) counts the readable sticks and JoyCount(false) counts the slots, 16. The
    // default argument counts like true, so slot 5 drops out once its position read fails.
    EXPECT_EQ(w.JoyCount(true), 0);
    EXPECT_EQ(w.JoyCount(false), 16) << "the slots, present or not";
    joy.sticks().plug(0);
    joy.sticks().plug(5);
    EXPECT_EQ(w.JoyCount(), 2);
    joy.sticks().failPosition(5, true);
    EXPECT_EQ(w.JoyCount(), 1);

    platform::JoyCaps caps;
    caps.xMin = 1;
    caps.yMin = 2;
    caps.zMin = 3;
    caps.xMax = 100;
    caps.yMax = 200;
    caps.zMax = 300;
    caps.numButtons = 6;
    joy.sticks().setCaps(0, caps);
    JoyRecord rec;
    bool ok = false;
    // JoyGetMax and JoyGetMin copy the caps' maxima or minima into X, Y and Z and numButtons into
    // Buttons. JoyReadPos copies the position and its fifth value, 5, into Buttons.
    w.JoyGetMax(0, rec, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.X, 100);
    EXPECT_EQ(rec.Y, 200);
    EXPECT_EQ(rec.Z, 300);
    EXPECT_EQ(rec.Buttons, 6);
    w.JoyGetMin(0, rec, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.X, 1);
    EXPECT_EQ(rec.Y, 2);
    EXPECT_EQ(rec.Z, 3);
    EXPECT_EQ(rec.Buttons, 6);
    joy.sticks().setPosition(0, 10, 20, 30, 5);
    w.JoyReadPos(0, rec, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.X, 10);
    EXPECT_EQ(rec.Buttons, 5);

    // Failures leave the record and say so.
    for (std::int16_t id : {std::int16_t{1}, std::int16_t{-1}, std::int16_t{99}}) {
        ok = true;
        w.JoyGetMax(id, rec, ok);
        EXPECT_FALSE(ok) << id;
        ok = true;
        w.JoyGetMin(id, rec, ok);
        EXPECT_FALSE(ok) << id;
        ok = true;
        w.JoyReadPos(id, rec, ok);
        EXPECT_FALSE(ok) << id;
        EXPECT_EQ(rec.X, 10) << id;
        EXPECT_EQ(rec.Y, 20) << id;
    }
}

} // namespace
