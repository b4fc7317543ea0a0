// The locked and released legend sweeps. Every legend and key the sweeps may
// touch starts in a colour and face no sweep ever paints, so each case lists
// exactly what the sweep painted and the rest must stay untouched.

#include "console_desk.h"

#include "platform/joystick.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace consoletest;

// A legend counts as unpainted only while it still holds this exact colour, and expectPainted
// expects it on every registered legend that a case does not name.
const QColor Untouched(1, 2, 3);
// SetUp gives each registered key this face, and expectPainted expects it back on any key left out
// of a case's faces map.
constexpr int UntouchedFace = LampFlash;

// Maps each legend and key the sweeps may touch to a readable name, so a failed comparison reports
// the widget by that name.
struct Legends : ConsoleDesk {
    std::map<QString, Legend*> legends;
    std::map<QString, PictureKey*> keys;

    // Registers 24 Label2 indices, Label115, Label116, Label8(0) to Label8(9), Go, NextBtn,
    // SinglePreset and ChaseBtn(1) to ChaseBtn(9). The painting loops run last, so every
    // registered widget starts in the untouched colour and face.
    void SetUp() override {
        for (int i :
             {0, 1, 2, 3, 5, 9, 15, 17, 22, 26, 29, 30, 32, 33, 34, 42, 45, 46, 47, 48, 51, 56, 57, 59})
            legends[QStringLiteral("Label2(%1)").arg(i)] = w.Label2[i];
        legends["Label115"] = w.Label115;
        legends["Label116"] = w.Label116;
        for (int n = 0; n <= 9; ++n)
            legends[QStringLiteral("Label8(%1)").arg(n)] = w.Label8[n];
        keys["Go"] = w.Go;
        keys["NextBtn"] = w.NextBtn;
        keys["SinglePreset"] = w.SinglePreset;
        for (int n = 1; n <= 9; ++n)
            keys[QStringLiteral("ChaseBtn(%1)").arg(n)] = w.ChaseBtn[n];
        for (auto& [name, l] : legends)
            l->setForeColor(Untouched);
        for (auto& [name, k] : keys)
            k->setPicture(UntouchedFace);
    }

    // Compares every legend and key with the expected paint; unnamed ones stay untouched.
    void expectPainted(const std::map<QString, QColor>& colours, const std::map<QString, int>& faces) {
        // Any legend absent from colours must still be Untouched, and the name streamed after the
        // check tells which widget differed.
        for (const auto& [name, l] : legends) {
            const auto it = colours.find(name);
            EXPECT_EQ(l->ForeColor(), it == colours.end() ? Untouched : it->second) << name.toStdString();
        }
        for (const auto& [name, k] : keys) {
            const auto it = faces.find(name);
            EXPECT_EQ(k->Picture(), it == faces.end() ? UntouchedFace : it->second) << name.toStdString();
        }
        // Without this check a misspelt expected name would be skipped by the loop above, which
        // walks only registered legends, and the case would pass while testing less.
        for (const auto& [name, colour] : colours)
            EXPECT_TRUE(legends.count(name)) << "unknown legend " << name.toStdString();
    }
};

// Two-preset mode with a crossfade running on a time of 5. Twelve legends go red, Label2(46) goes
// teal, and of the ten Label8 legends only index 3, the value in ChaseNumb, is painted.
TEST_F(Legends, LockedDuringATimedCrossfade) {
    w.SinglePresetMode = 0;
    w.XfadeRunning = 1;
    w.XfadeTime = 5;
    w.BusyLock = 1;
    w.ChaseNumb = 3;
    w.BankALevel = 255;
    w.LabelsOn();
    expectPainted(
        {
            {"Label2(5)", Red},
            {"Label115", Red},
            {"Label2(48)", Red},
            {"Label2(57)", Red},
            {"Label2(29)", Red},
            {"Label2(32)", Red},
            {"Label2(3)", Red},
            {"Label2(17)", Red},
            {"Label2(15)", Red},
            {"Label2(0)", Red},
            {"Label2(45)", Red},
            {"Label2(46)", Teal}, // the crossfader is not used with an A/B time
            {"Label8(3)", Red},
        },
        {{"NextBtn", FrameOff}, {"Go", LampOff}, {"SinglePreset", LampOff}});
}

// Single-preset mode with a chase step, zero fade time and a submaster fade. Thirteen legends go
// red, Label2(3) goes grey, and NextBtn is the only key painted.
TEST_F(Legends, LockedDuringAChaseStepWithoutFadeTime) {
    // The grand, submaster and A masters stay usable in their colours.
    w.SinglePresetMode = 1;
    w.ChaseState = 1;
    w.FadeTime = 0;
    w.BusyLock = 1;
    w.SubFadeRunning = 1;
    w.ChaseNumb = 2;
    w.LabelsOn();
    expectPainted(
        {
            {"Label2(33)", Red},
            {"Label2(51)", Red},
            {"Label2(57)", Red},
            {"Label2(29)", Red},
            {"Label2(26)", Red},
            {"Label2(1)", Red},
            {"Label2(2)", Red},
            {"Label2(22)", Red},
            {"Label116", Red},
            {"Label2(34)", Red},
            {"Label2(47)", Red},
            {"Label2(32)", Red},
            {"Label2(3)", Grey},
            {"Label2(56)", Red},
        },
        {{"NextBtn", FrameOff}});
}

// Compared with the chase-step case, Label2(5), Label2(15), Label2(0) and Label8(0) also go red,
// and Label2(3) goes red rather than grey. Label2(26) and Label2(56) stay untouched, and no key
// changes face.
TEST_F(Legends, LockedForASubmasterFadeWithTheNextKeyHeld) {
    w.SinglePresetMode = 1;
    w.SubFadeRunning = 1;
    w.FadeTime = 4;
    w.BusyLock = 1;
    w.NextPressed = 1;
    w.ProgramMode = 1;
    w.AudioOn = 1;
    w.LabelsOn();
    expectPainted(
        {
            {"Label2(5)", Red},
            {"Label2(33)", Red},
            {"Label2(51)", Red},
            {"Label2(57)", Red},
            {"Label2(29)", Red},
            {"Label2(1)", Red},
            {"Label2(2)", Red},
            {"Label2(22)", Red},
            {"Label116", Red},
            {"Label2(34)", Red},
            {"Label2(47)", Red},
            {"Label2(32)", Red},
            {"Label2(3)", Red},
            {"Label2(15)", Red},
            {"Label2(0)", Red},
            {"Label8(0)", Red},
        },
        {});
}

// Joysticks that answer per question: element k says whether the k-th count
// finds one readable stick; later questions find what the last one found.
struct ScriptedJoystick : platform::joystick::Backend {
    std::vector<bool> answers;
    std::size_t questions = 0;
    // Always reports one device; the count of calls is what moves position on to the next scripted
    // answer.
    std::uint32_t numDevs() override {
        ++questions;
        return 1;
    }
    // Reports JoyUnplugged for every device, so the pan and tilt outcomes of the cases rest on
    // what position returns.
    std::uint32_t devCaps(std::uint32_t, platform::JoyCaps&) override { return platform::JoyUnplugged; }
    std::uint32_t position(std::uint32_t, platform::JoyInfo&) override {
        // With answers {true, false}, after the first count questions is 1 and entry 0 gives
        // JoyNoError. After the second count, entry 1 gives JoyUnplugged. A third count would
        // clamp to min(3, 2) - 1 = 1 and repeat that answer.
        const bool present = answers[std::min(questions, answers.size()) - 1];
        return present ? platform::JoyNoError : platform::JoyUnplugged;
    }
};

// The questions column is the expected number of numDevs calls: one when the pan legend stays
// unpainted, and two when the sweep goes on to the tilt legend, whatever the second answer is.
TEST_F(Legends, LockedPanAndTiltOnlyWithOneJoystick) {
    struct Case {
        const char* what;
        std::vector<bool> answers;
        bool pan, tilt;
        std::size_t questions;
    };
    const Case cases[] = {
        {"one joystick", {true}, true, true, 2},
        {"none", {false}, false, false, 1},
        {"gone before the tilt question", {true, false}, true, false, 2},
        // The tilt legend is asked about only once the pan legend was painted.
        {"arriving after the pan question", {false, true}, false, false, 1},
    };
    // SetUp paints the untouched colour only once, so each case repaints the pan and tilt legends
    // itself before the sweep.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w.Label2[30]->setForeColor(Untouched);
        w.Label2[59]->setForeColor(Untouched);
        ScriptedJoystick joy;
        joy.answers = k.answers;
        // The scripted backend is installed only around LabelsOn, and the previous one is restored
        // before joy goes out of scope at the end of the iteration.
        platform::joystick::Backend* previous = platform::joystick::installedBackend();
        platform::joystick::setBackend(&joy);
        w.LabelsOn();
        platform::joystick::setBackend(previous);
        EXPECT_EQ(w.Label2[30]->ForeColor(), k.pan ? Red : Untouched);
        EXPECT_EQ(w.Label2[59]->ForeColor(), k.tilt ? Red : Untouched);
        EXPECT_EQ(joy.questions, k.questions);
    }
}

// Single-preset mode with ChaseNumb 0 and a fade time of 3. Most legends turn grey, Label2(51),
// (26), (45), (46) and (9) turn teal, and only NextBtn changes face.
TEST_F(Legends, ReleasedInSinglePresetModeWithNoChaseChosen) {
    w.SinglePresetMode = 1;
    w.BankALevel = 255;
    w.FadeTime = 3;
    w.ChaseNumb = 0; // no chase: no chase key exists for it
    w.LabelsOff();
    expectPainted(
        {
            {"Label2(5)", Grey},  {"Label2(33)", Grey}, {"Label2(42)", Grey}, {"Label2(57)", Grey},
            {"Label2(29)", Grey}, {"Label2(51)", Teal}, {"Label116", Grey},   {"Label2(26)", Teal},
            {"Label2(1)", Grey},  {"Label2(2)", Grey},  {"Label2(34)", Grey}, {"Label2(47)", Grey},
            {"Label2(3)", Grey},  {"Label2(22)", Grey}, {"Label2(32)", Grey}, {"Label2(15)", Grey},
            {"Label2(0)", Grey},  {"Label2(45)", Teal}, {"Label2(46)", Teal}, {"Label8(0)", Grey},
            {"Label2(9)", Teal},  {"Label2(56)", Grey},
        },
        {{"NextBtn", FrameOff}});
}

// Against the no-chase case, the modes turn Label2(29), Label116 and Label2(22) orange, Label2(47)
// teal and Label2(51) grey. Label2(26), Label2(9) and Label8(0) stay untouched.
TEST_F(Legends, ReleasedInSinglePresetModeWithItsModesOn) {
    w.SinglePresetMode = 1;
    w.BankALevel = 255;
    w.ActiveSubM = 6;
    w.AssignSolo = 1;
    w.SubTimer = 1;
    w.SubFlashMode = 1;
    w.ProgramMode = 1;
    w.ChaseNumb = 5;
    w.FadeTime = 2;
    w.LabelsOff();
    expectPainted(
        {
            {"Label2(5)", Grey},    {"Label2(33)", Grey}, {"Label2(42)", Grey}, {"Label2(57)", Grey},
            {"Label2(29)", Orange}, {"Label2(51)", Grey}, {"Label116", Orange}, {"Label2(1)", Grey},
            {"Label2(2)", Grey},    {"Label2(34)", Grey}, {"Label2(47)", Teal}, {"Label2(3)", Grey},
            {"Label2(22)", Orange}, {"Label2(32)", Grey}, {"Label2(15)", Grey}, {"Label2(0)", Grey},
            {"Label2(45)", Teal},   {"Label2(46)", Teal}, {"Label2(56)", Grey},
        },
        {{"NextBtn", FrameOff}});
}

// BankALevel 100 lies between 0 and 255. SinglePreset shows LampOn, ChaseBtn(4), the key for
// ChaseNumb 4, goes FrameOff, and Label2(57), Label116 and Label2(32) go orange.
TEST_F(Legends, ReleasedInTwoPresetModeWithTheCrossfaderBetweenItsEnds) {
    w.SinglePresetMode = 0;
    w.BankALevel = 100;
    w.XfadeTime = 0;
    w.SubTimer = 1;
    w.ChaseNumb = 4;
    w.FadeTime = 2;
    w.AssignOnOff = 1;
    w.LabelsOff();
    expectPainted(
        {
            {"Label2(5)", Grey},
            {"Label2(42)", Teal},
            {"Label115", Grey},
            {"Label2(48)", Grey},
            {"Label2(57)", Orange},
            {"Label2(29)", Grey},
            {"Label2(51)", Teal},
            {"Label116", Orange},
            {"Label2(15)", Grey},
            {"Label2(0)", Grey},
            {"Label2(45)", Grey},
            {"Label2(46)", Grey},
            {"Label2(32)", Orange},
            {"Label2(56)", Grey},
        },
        {{"NextBtn", FrameOff}, {"SinglePreset", LampOn}, {"ChaseBtn(4)", FrameOff}});
}

// BankALevel 0 with a crossfade time of 8. Go goes LampOff, Label2(17) goes grey and Label2(46)
// goes teal, while ChaseBtn(1) keeps its face despite ChaseNumb 1.
TEST_F(Legends, ReleasedInTwoPresetModeAfterATimedFade) {
    w.SinglePresetMode = 0;
    w.BankALevel = 0;
    w.XfadeTime = 8;
    w.ChaseNumb = 1;
    w.LabelsOff();
    expectPainted(
        {
            {"Label2(5)", Grey},
            {"Label2(42)", Teal},
            {"Label115", Grey},
            {"Label2(48)", Grey},
            {"Label2(57)", Grey},
            {"Label2(29)", Grey},
            {"Label2(51)", Teal},
            {"Label2(32)", Orange},
            {"Label2(17)", Grey},
            {"Label2(15)", Grey},
            {"Label2(0)", Grey},
            {"Label2(45)", Grey},
            {"Label2(46)", Teal},
            {"Label2(56)", Grey},
        },
        {{"NextBtn", FrameOff}, {"Go", LampOff}, {"SinglePreset", LampOn}});
}

} // namespace
