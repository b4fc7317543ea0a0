// Joystick pan and tilt: with pan (tilt) mode on, a channel key makes its
// channel the one the joystick's X (Y) axis drives, or frees it again. While a
// channel is assigned, its poll timer reads joystick 0 every 50 ms and writes
// the axis, scaled to 0..255 (Y inverted), straight into the output buffer.
// The level engine, the flash and the on/off keys leave such a channel alone.

#include "platform/joystick.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "platform/hirestimer.h"

#include <algorithm>
#include <cmath>

namespace {

// What tells the pan axis from the tilt axis in the assignment routines.
struct Axis {
    std::uint8_t own;   // the channel state it gives
    std::uint8_t other; // the other axis's state
    QRgb legend;        // the legend colour of its channel's key
    platform::HiResTimer* Lumivor::*poll;
    std::int16_t ConsoleState::*channel;
};

constexpr Axis PanAxis{ChannelPan, ChannelTilt, qRgb(0, 155, 255), &Lumivor::HiResTimer9,
                       &ConsoleState::JoyPanChannel};
constexpr Axis TiltAxis{ChannelTilt, ChannelPan, qRgb(255, 127, 0), &Lumivor::HiResTimer10,
                        &ConsoleState::JoyTiltChannel};

// Pan and tilt act only with exactly one readable joystick and no chase.
bool joystickUsable(Lumivor& w) {
    return w.JoyCount(true) == 1 && w.ChaseState == 0;
}

// A freed channel goes back to its sources: the preset side where it is higher,
// else the submaster side; dark when neither has a level.
void remixSingle(Lumivor& w, int c) {
    const auto ch = static_cast<std::int16_t>(c);
    if (w.PresetA[c] > w.MemoryA[c])
        w.MixPresets(ch);
    else
        w.MixMemory(ch);
    if (w.MemoryA[c] == 0 && w.PresetA[c] == 0) w.OutputLevels[c] = 0;
}

void remixTwo(Lumivor& w, int c) {
    const auto ch = static_cast<std::int16_t>(c);
    if (w.PresetA[c] > w.MemoryA[c] || w.PresetB[c] > w.MemoryA[c])
        w.MixPresets(ch);
    else
        w.MixMemory(ch);
    if (w.MemoryA[c] == 0 && w.PresetA[c] == 0 && w.PresetB[c] == 0) w.OutputLevels[c] = 0;
}

// Frees every channel the axis drives (at most one), wherever its group.
void freeAxisChannels(Lumivor& w, const Axis& a, void (*remix)(Lumivor&, int)) {
    for (int c = 1; c <= ChannelCount; ++c) {
        if (w.ChannelState[c] != a.own) continue;
        (w.*a.poll)->setEnabled(false);
        w.ChannelState[c] = ChannelFree;
        w.*a.channel = 0;
        remix(w, c);
    }
}

void take(Lumivor& w, const Axis& a, int ch) {
    w.ChannelState[ch] = a.own;
    w.*a.channel = static_cast<std::int16_t>(ch);
    (w.*a.poll)->setEnabled(true);
}

void release(Lumivor& w, const Axis& a, int ch) {
    w.ChannelState[ch] = ChannelFree;
    (w.*a.poll)->setEnabled(false);
    w.*a.channel = 0;
}

// Single-preset key Index in pan or tilt mode.
void assignWide(Lumivor& w, const Axis& a, std::int16_t Index) {
    const int ch = w.ChannelOffset + Index;
    if (Index < 1 || Index > 32 || ch < 1 || ch > ChannelCount) return;
    if (!joystickUsable(w)) return;
    const std::uint8_t state = w.ChannelState[ch];

    if (state == ChannelOn) {
        // A pan click switches an on channel off first; the next click assigns it.
        if (a.own == ChannelPan) w.KeyOnOffWide(Index);
        return;
    }
    if (state == ChannelFree) {
        freeAxisChannels(w, a, remixSingle);
        // The freed channel's key, if shown, still has the axis colour.
        for (int k = 1; k <= 32; ++k) {
            const int c = w.ChannelOffset + k;
            if (c > ChannelCount) break;
            if (w.EtichA[k]->ForeColor() == QColor(a.legend) && w.ChannelState[c] != a.other)
                w.ShowChannelKey(static_cast<std::int16_t>(k), ChannelFree);
        }
        take(w, a, ch);
        w.ShowChannelKey(Index, a.own);
    } else if (state == a.own) {
        w.ChannelState[ch] = ChannelFree;
        w.ShowChannelKey(Index, ChannelFree);
        release(w, a, ch);
        remixSingle(w, ch);
    }
    // Linked channels and the other axis's channel are refused.
}

// Two-preset upper-row key Index (1..16) in pan or tilt mode; both keys of the
// channel are painted.
void assignTwo(Lumivor& w, const Axis& a, std::int16_t Index) {
    const int ch = w.ChannelOffset + Index;
    if (Index < 1 || Index > 16 || ch < 1 || ch > ChannelCount) return;
    if (!joystickUsable(w)) return;
    const std::uint8_t state = w.ChannelState[ch];
    const auto paintBoth = [&w](int key, std::uint8_t s) {
        w.ShowChannelKey(static_cast<std::int16_t>(key), s);
        w.ShowChannelKey(static_cast<std::int16_t>(key + 16), s);
    };

    if (state == ChannelFree) {
        for (int k = 1; k <= 16; ++k) {
            const int c = w.ChannelOffset + k;
            if (c <= ChannelCount && w.ChannelState[c] == a.own) paintBoth(k, ChannelFree);
        }
        freeAxisChannels(w, a, remixTwo);
        take(w, a, ch);
        paintBoth(Index, a.own);
    } else if (state == a.own) {
        w.ChannelState[ch] = ChannelFree;
        paintBoth(Index, ChannelFree);
        release(w, a, ch);
        remixTwo(w, ch);
    }
    // On, linked and the other axis's channels are refused.
}

// Reads joystick 0 into the shared record as the polls do: maxima, minima,
// then the position, each overwriting the record only when it succeeds.
void readStick(Lumivor& w) {
    bool ok = false;
    w.JoyGetMax(0, w.JoyPosition, ok);
    w.JoyGetMin(0, w.JoyPosition, ok);
    w.JoyReadPos(0, w.JoyPosition, ok);
}

// A position 0..65535 as a level 0..255. Positions outside that range (only a
// misbehaving device gives them) are held at the nearest end.
double axisLevel(std::int32_t position) {
    return static_cast<double>(position) * 255.0 / 65535.0;
}

std::uint8_t toByte(double level) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(level), 0.0, 255.0));
}

} // namespace

void Lumivor::KeyPanWide(std::int16_t Index) {
    assignWide(*this, PanAxis, Index);
}

void Lumivor::KeyTiltWide(std::int16_t Index) {
    assignWide(*this, TiltAxis, Index);
}

void Lumivor::KeyPan(std::int16_t Index) {
    assignTwo(*this, PanAxis, Index);
}

void Lumivor::KeyTilt(std::int16_t Index) {
    assignTwo(*this, TiltAxis, Index);
}

void Lumivor::KeyPanB(std::int16_t Index) {
    if (joystickUsable(*this)) KeyPan(static_cast<std::int16_t>(Index - 16));
}

void Lumivor::KeyTiltB(std::int16_t Index) {
    if (joystickUsable(*this)) KeyTilt(static_cast<std::int16_t>(Index - 16));
}

void Lumivor::HiResTimer9_Timer() {
    readStick(*this);
    if (JoyPanChannel >= 1 && JoyPanChannel <= ChannelCount)
        OutputLevels[JoyPanChannel] = toByte(axisLevel(JoyPosition.X));
}

void Lumivor::HiResTimer10_Timer() {
    readStick(*this);
    if (JoyTiltChannel >= 1 && JoyTiltChannel <= ChannelCount)
        OutputLevels[JoyTiltChannel] = toByte(255.0 - axisLevel(JoyPosition.Y));
}

std::int32_t Lumivor::JoyCount(bool OnlyPresent) {
    const std::uint32_t devices = platform::joyGetNumDevs();
    if (!OnlyPresent) return static_cast<std::int32_t>(devices);
    std::int32_t readable = 0;
    for (std::uint32_t id = devices; id-- > 0;) {
        platform::JoyInfo scratch;
        if (platform::joyGetPos(id, &scratch) == platform::JoyNoError) ++readable;
    }
    return readable;
}

void Lumivor::JoyGetMax(std::int16_t id, JoyRecord& rec, bool& ok) {
    platform::JoyCaps caps;
    ok = platform::joyGetDevCapsA(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id)), &caps,
                                  sizeof(caps)) == platform::JoyNoError;
    if (ok)
        rec = {static_cast<std::int32_t>(caps.xMax), static_cast<std::int32_t>(caps.yMax),
               static_cast<std::int32_t>(caps.zMax), static_cast<std::int32_t>(caps.numButtons)};
}

void Lumivor::JoyGetMin(std::int16_t id, JoyRecord& rec, bool& ok) {
    platform::JoyCaps caps;
    ok = platform::joyGetDevCapsA(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id)), &caps,
                                  sizeof(caps)) == platform::JoyNoError;
    if (ok)
        rec = {static_cast<std::int32_t>(caps.xMin), static_cast<std::int32_t>(caps.yMin),
               static_cast<std::int32_t>(caps.zMin), static_cast<std::int32_t>(caps.numButtons)};
}

void Lumivor::JoyReadPos(std::int16_t id, JoyRecord& rec, bool& ok) {
    platform::JoyInfo info;
    ok = platform::joyGetPos(static_cast<std::uint16_t>(id), &info) == platform::JoyNoError;
    if (ok)
        rec = {static_cast<std::int32_t>(info.x), static_cast<std::int32_t>(info.y),
               static_cast<std::int32_t>(info.z), static_cast<std::int32_t>(info.buttons)};
}
