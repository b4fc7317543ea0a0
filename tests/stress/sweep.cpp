#include "sweep.h"

#include "harness.h"
#include "invariants.h"

#include "console/levelengine.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "editor/subeditor.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/simulatedservices.h"

#include <QAction>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include <execinfo.h>
#include <unistd.h>

namespace sweep {
namespace {

using stress::Invariants;
using stress::PausedPassesBeforeResume;
using stress::startConsole;
using stress::twoPresetChannel;
using stress::wheel;

constexpr double LongestRun = 600000; // ms of virtual time a run may take before it counts as hung
constexpr double FinishMs = 200; // what runs out after the run: two synchroniser ticks and more
constexpr int SignatureFrames = 48;

const char* const ShowName = "sweep.lvx";

// ---- operator input through the controls --------------------------------------------------------------

void click(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(key, button);
}
void press(PictureKey* key) {
    QTest::mousePress(key, Qt::LeftButton);
}
void release(PictureKey* key) {
    QTest::mouseRelease(key, Qt::LeftButton);
}
// A fader of a disabled window takes no input (the main window while the editor is open).
void move(Scroller* fader, int value) {
    if (fader->isEnabled()) fader->letValue(value);
}
void menu(Lumivor& w, QAction* item) {
    if (w.isEnabled()) item->trigger();
}

// ---- the desk of a run ---------------------------------------------------------------------------------

// The console with what the harness holds for it: the keys it keeps pressed
// and the invariants' bookkeeping.
class Desk {
public:
    Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = startConsole();
    Lumivor& w = *console;
    std::vector<std::pair<std::string, std::string>> failures; // the first of each kind
    Invariants checks{w, [this](const std::string& kind, const std::string& detail) { fail(kind, detail); }};
    std::set<int> heldKeys; // channel keys pressed and not yet released
    std::set<int> heldSubs; // submaster keys likewise

    void fail(const std::string& kind, const std::string& detail) {
        for (const auto& f : failures)
            if (f.first == kind) return;
        failures.emplace_back(kind, detail);
    }
    SubEdit* editor() const { return w.SubEditForm.data(); }
};

Desk* current = nullptr;
QtMessageHandler previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current && stress::handlerFailed(type, message))
        current->fail("a handler failed", message.toStdString());
    if (previousHandler) previousHandler(type, context, message);
}

Desk::Desk() {
    sim.joysticks().plug(0);
    sim.messageBoxes().setDefaultAnswer(platform::MsgResult::Yes);
    w.Form_Load();
    // A show: submasters 1..8 of pages 1 and 2 with four channels each; submaster 2
    // of page 1 stores a fade time of 1 s (for memo time).
    for (int page = 1; page <= 2; ++page) {
        for (int sub = 1; sub <= 8; ++sub) {
            auto& row = w.ShowMemory[(page - 1) * SubmasterCount + sub];
            row[sub] = 255;
            row[8 + 2 * sub] = 180;
            row[30 + sub] = 120;
            row[50 + (sub + page) % 10] = static_cast<std::int16_t>(60 + 40 * page);
        }
    }
    w.ShowMemory[2][ShowFadeTimeColumn] = 1;
    // Saved under a name, so the editor opens and a quick save has its file.
    sim.fileDialogs().enqueueChoice(QString::fromLatin1(ShowName));
    w.SaveFileAs->trigger();
}

// A held channel key let go. The release ends with a click, which in two-preset
// mode may switch the channel on (its presets go to 0); it puts back the levels
// its press saved, whatever changed meanwhile; the click is seen before the next
// release switches the channel off again.
void releaseChannelKey(Desk& d, int k) {
    d.heldKeys.erase(k);
    if (d.w.SinglePresetMode == 0) d.checks.permit(twoPresetChannel(d.w, k));
    d.checks.excuseRelease(k);
    release(d.w.AllLight[k]);
    d.checks.observe();
}

// ---- operator actions ----------------------------------------------------------------------------------

struct Input {
    std::string name;
    std::function<void(Desk&)> run;
    // Whether it can do anything in a start state (a release needs a key held there).
    std::function<bool(const Desk&)> applicable;
    // Run as a handler, it yields only where another one of the table does, with
    // another index or through another entry (the wheel moves a fader through its
    // Value): swept at every yield only.
    bool sameHandlerAsAnother = false;
};

// One representative of each kind of action the random sessions play, where
// actions differ only by an index; every control that acts differently has its own.
std::vector<Input> operatorActions() {
    std::vector<Input> a;
    const auto add = [&a](std::string name, std::function<void(Desk&)> run,
                          std::function<bool(const Desk&)> applicable = {}) {
        a.push_back({std::move(name), std::move(run), std::move(applicable)});
    };
    const auto channelKey = [](int k, Qt::MouseButton button) {
        return [k, button](Desk& d) {
            // In two-preset mode switching a channel on takes its presets to 0.
            if (d.w.SinglePresetMode == 0) d.checks.permit(twoPresetChannel(d.w, k));
            click(d.w.AllLight[k], button);
        };
    };
    add("click channel key 3", channelKey(3, Qt::LeftButton));
    add("right-click channel key 3", channelKey(3, Qt::RightButton));
    add(
        "press channel key 4",
        [](Desk& d) {
            d.heldKeys.insert(4);
            press(d.w.AllLight[4]);
        },
        [](const Desk& d) { return !d.heldKeys.count(4); });
    add(
        "release channel key 2",
        [](Desk& d) {
            if (d.heldKeys.count(2)) releaseChannelKey(d, 2);
        },
        [](const Desk& d) { return d.heldKeys.count(2) != 0; });
    add("click on/off", [](Desk& d) { click(d.w.OnOffBtn); });
    add("click link", [](Desk& d) { click(d.w.SottoMast); });
    add("click solo", [](Desk& d) { click(d.w.Solo); });
    add("click pan", [](Desk& d) { click(d.w.Pan); });
    add("click tilt", [](Desk& d) { click(d.w.Tilt); });
    add("click channel group 2", [](Desk& d) { click(d.w.PageChoise[2]); });
    for (const bool rowB : {false, true}) {
        add(std::string("move Banco") + (rowB ? "B" : "A") + "(3) to 55", [rowB](Desk& d) {
            d.checks.permit(stress::bankChannel(d.w, rowB, 3));
            move(rowB ? d.w.BancoB[3] : d.w.BancoA[3], 55);
        });
    }
    a.back().sameHandlerAsAnother = true;
    for (const char* name : {"Master", "MasterA", "MasterB", "RegMaster", "FlashMaster", "TransferNew"}) {
        add(std::string("move ") + name + " to 100",
            [name](Desk& d) { move(d.w.findChild<Scroller*>(QString::fromLatin1(name)), 100); });
    }
    add("move SubM(1) to 100", [](Desk& d) { move(d.w.SubM[1], 100); });
    add("move SubM(2) to 100", [](Desk& d) { move(d.w.SubM[2], 100); });
    add("move Tempor to 2", [](Desk& d) { move(d.w.Tempor, 2); });
    add("click fade time +1", [](Desk& d) { click(d.w.SSCommand1); });
    add("click fade time -1", [](Desk& d) { click(d.w.SSCommand2); });
    add("click fade time -10", [](Desk& d) { click(d.w.SSCommand2_10); });
    add("move Rate to 10", [](Desk& d) { move(d.w.Rate, 10); });
    add("click chase rate +1", [](Desk& d) { click(d.w.SSCommand4); });
    add("click chase rate -1", [](Desk& d) { click(d.w.SSCommand3); });
    add("wheel 2 over BancoA(3)", [](Desk& d) {
        d.checks.permit(stress::bankChannel(d.w, false, 3));
        wheel(d.w.BancoA[3], 2);
    });
    a.back().sameHandlerAsAnother = true;
    add("wheel -2 over BancoB(3)", [](Desk& d) {
        d.checks.permit(stress::bankChannel(d.w, true, 3));
        wheel(d.w.BancoB[3], -2);
    });
    a.back().sameHandlerAsAnother = true;
    add("wheel 2 over SubM(1)", [](Desk& d) { wheel(d.w.SubM[1], 2); });
    add("wheel -2 over Master", [](Desk& d) { wheel(d.w.Master, -2); });
    add("click submaster key 1", [](Desk& d) { click(d.w.SubMCmd[1]); });
    add("click submaster key 2", [](Desk& d) { click(d.w.SubMCmd[2]); });
    add(
        "press submaster key 4",
        [](Desk& d) {
            d.heldSubs.insert(4);
            press(d.w.SubMCmd[4]);
        },
        [](const Desk& d) { return d.heldSubs.empty(); });
    add(
        "release submaster key 3",
        [](Desk& d) {
            if (!d.heldSubs.count(3)) return;
            d.heldSubs.erase(3);
            release(d.w.SubMCmd[3]);
        },
        [](const Desk& d) { return d.heldSubs.count(3) != 0; });
    add("click page 2", [](Desk& d) { click(d.w.PageBtn[2]); });
    add("click subm flash", [](Desk& d) { click(d.w.SubFlash); });
    add("click subm all", [](Desk& d) { click(d.w.SubAll); });
    add("click subm reset", [](Desk& d) { click(d.w.SubReset); });
    add("click subm next", [](Desk& d) { click(d.w.NextBtn); });
    add("click memo time", [](Desk& d) { click(d.w.MemoTime); });
    add("click Go", [](Desk& d) { click(d.w.Go); });
    add("click pause", [](Desk& d) { click(d.w.PauseBtn); });
    add("click blackout", [](Desk& d) { click(d.w.BlOutBtn); });
    add("click doub. preset", [](Desk& d) {
        d.checks.permitAll();
        click(d.w.SinglePreset);
    });
    add("click A rst", [](Desk& d) {
        d.checks.permitAll();
        click(d.w.SSCommand5);
    });
    add("click B rst", [](Desk& d) {
        d.checks.permitAll();
        click(d.w.SSCommand6);
    });
    add("click chase 1", [](Desk& d) { click(d.w.ChaseBtn[1]); });
    add("right-click chase 2", [](Desk& d) { click(d.w.ChaseBtn[2], Qt::RightButton); });
    const std::pair<const char*, PictureKey * Lumivor::*> programming[] = {
        {"programming", &Lumivor::MemoModeBtn}, {"store", &Lumivor::Memo},
        {"delete", &Lumivor::MemReset},         {"clear submaster", &Lumivor::SSCommand9},
        {"erase all", &Lumivor::MDelete},       {"last", &Lumivor::BankReset}};
    for (const auto& entry : programming) {
        PictureKey* Lumivor::*key = entry.second;
        add(std::string("click ") + entry.first, [key](Desk& d) {
            d.checks.permitAll();
            click(d.w.*key);
        });
    }
    const std::pair<const char*, QAction * Lumivor::*> items[] = {
        {"ConsoleReset", &Lumivor::ConsoleReset}, {"Resetta", &Lumivor::Resetta},
        {"Valori100", &Lumivor::Valori100},       {"Valori255", &Lumivor::Valori255},
        {"GreenMon", &Lumivor::GreenMon},         {"Editasub", &Lumivor::Editasub}};
    for (const auto& entry : items) {
        QAction* Lumivor::*item = entry.second;
        add(std::string("menu ") + entry.first, [item](Desk& d) {
            d.checks.permitAll();
            menu(d.w, d.w.*item);
        });
    }
    add("joystick to 60000,5000", [](Desk& d) { d.sim.joysticks().setPosition(0, 60000, 5000); });
    add(
        "click editor close",
        [](Desk& d) {
            if (SubEdit* e = d.editor()) click(e->Chiudi);
        },
        [](const Desk& d) { return d.editor() != nullptr; });
    add(
        "click editor all",
        [](Desk& d) {
            if (SubEdit* e = d.editor()) click(e->All);
        },
        [](const Desk& d) { return d.editor() != nullptr; });
    return a;
}

// What runs at the top in a start state: every operator action, and the
// timer ticks that may run there.
std::vector<Input> handlers(const std::vector<Input>& actions) {
    std::vector<Input> h = actions;
    h.push_back({"synchroniser tick",
                 [](Desk& d) { d.w.runHandler("HiResTimer14_Timer", [&d] { d.w.HiResTimer14_Timer(); }); },
                 {}});
    h.push_back({"chase timer tick",
                 [](Desk& d) { d.w.runHandler("ChaseTimer_Timer", [&d] { d.w.ChaseTimer_Timer(); }); },
                 [](const Desk& d) { return d.w.ChaseTimer->isEnabled(); }});
    h.push_back({"submaster fade tick",
                 [](Desk& d) { d.w.runHandler("HiResTimer1_Timer", [&d] { d.w.HiResTimer1_Timer(); }); },
                 [](const Desk& d) { return d.w.HiResTimer1->isEnabled(); }});
    h.push_back({"crossfade tick",
                 [](Desk& d) { d.w.runHandler("HiResTimer11_Timer", [&d] { d.w.HiResTimer11_Timer(); }); },
                 [](const Desk& d) { return d.w.HiResTimer11->isEnabled(); }});
    h.push_back(
        {"joystick poll",
         [](Desk& d) {
             d.w.runHandler("HiResTimer9_Timer", [&d] { d.w.HiResTimer9_Timer(); });
             d.w.runHandler("HiResTimer10_Timer", [&d] { d.w.HiResTimer10_Timer(); });
         },
         [](const Desk& d) { return d.w.HiResTimer9->isEnabled() || d.w.HiResTimer10->isEnabled(); }});
    return h;
}

// ---- start states --------------------------------------------------------------------------------------

// Brings a fresh desk into the state and calls `at` there; for a state inside a
// running handler `at` runs at one of its yields and the handler goes on after it.
using Enter = std::function<void(Desk&, const std::function<void()>& at)>;

struct StartState {
    std::string name;
    Enter enter;
    std::function<bool(const Lumivor&)> reached; // what the state is, seen where the handler runs
};

// Preset levels in both channel groups of the mode (a step that works on the
// wrong group then changes one): faders 5 and 6 of group 1, fader 3 of both rows
// in group 2. Channel 5 so has a level of its own, which a recall leaves to its fader.
void presetLevels(Desk& d) {
    move(d.w.BancoA[5], 255 - 120);
    move(d.w.BancoB[6], 255 - 80);
    click(d.w.PageChoise[2]);
    move(d.w.BancoA[3], 255 - 60);
    move(d.w.BancoB[3], 255 - 90);
    click(d.w.PageChoise[1]);
}

void recall(Desk& d, int sub) {
    click(d.w.SubMCmd[sub]);
}

// Runs `start` and calls `at` at its yield number `nth` (counted where input may arrive).
void atYieldOf(Desk& d, int nth, const std::function<void()>& at, const std::function<void()>& start) {
    int count = 0;
    d.sim.pump().setInputHook([&] {
        if (++count != nth) return;
        at();
    });
    start();
    d.sim.pump().setInputHook({});
}

std::vector<StartState> states() {
    std::vector<StartState> s;
    const auto add = [&s](std::string name, std::function<void(Desk&)> prepare,
                          std::function<bool(const Lumivor&)> reached) {
        s.push_back({std::move(name),
                     [prepare](Desk& d, const std::function<void()>& at) {
                         prepare(d);
                         at();
                     },
                     std::move(reached)});
    };
    const auto recalled = [](const Lumivor& w) { return w.ActiveSubM == 1 && w.SubOn[1] == 1; };
    add(
        "single-preset", [](Desk& d) { presetLevels(d); },
        [](const Lumivor& w) {
            return w.SinglePresetMode == 1 && w.PresetA[5] == 120 && w.PresetA[51] == 90;
        });
    add(
        "single-preset, submaster on",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
        },
        recalled);
    add(
        "single-preset, submaster on, fade time",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            move(d.w.Tempor, 1);
        },
        [=](const Lumivor& w) { return recalled(w) && w.FadeTime == 1; });
    add(
        "link",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.SottoMast);
        },
        [](const Lumivor& w) { return w.AssignSub == 1 && w.ChannelState[1] == ChannelLinked; });
    add(
        "link, fade time",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.SottoMast);
            move(d.w.Tempor, 1);
        },
        [](const Lumivor& w) { return w.AssignSub == 1 && w.FadeTime == 1; });
    add(
        "on/off mode",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.OnOffBtn);
            click(d.w.AllLight[3]);
        },
        [](const Lumivor& w) { return w.AssignOnOff == 1 && w.ChannelState[3] == ChannelOn; });
    add(
        "solo mode",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.Solo);
        },
        [](const Lumivor& w) { return w.AssignSolo == 1; });
    add(
        "pan mode",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            d.sim.clock().advance(300); // the blinker enables the joystick keys
            click(d.w.Pan);
            click(d.w.AllLight[7]);
        },
        [](const Lumivor& w) { return w.AssignPan == 1 && w.ChannelState[7] == ChannelPan; });
    add(
        "submaster flash mode",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.SubFlash);
        },
        [](const Lumivor& w) { return w.SubFlashMode == 1; });
    add(
        "submaster flash held",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.SubFlash);
            d.heldSubs.insert(3);
            press(d.w.SubMCmd[3]);
        },
        [](const Lumivor& w) { return w.SubFlashHeld == 3; });
    add(
        "channel flash held",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            d.heldKeys.insert(2);
            press(d.w.AllLight[2]);
        },
        [](const Lumivor& w) { return w.HeldFlashes[2].channel == 2; });
    add(
        "memo time",
        [](Desk& d) {
            presetLevels(d);
            click(d.w.MemoTime);
            recall(d, 1);
        },
        [=](const Lumivor& w) { return w.SubTimer == 1 && recalled(w); });
    add(
        "programming",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 2);
            click(d.w.MemoModeBtn);
        },
        [](const Lumivor& w) { return w.ProgramMode == 1 && w.ActiveSubM == 2; });
    add(
        "blackout",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.BlOutBtn);
        },
        [](const Lumivor& w) { return w.Blackout != 0; });
    add(
        "chase running",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            click(d.w.ChaseBtn[1]);
            d.sim.clock().advance(300);
        },
        [](const Lumivor& w) { return w.ChaseState == 1 && w.ChaseNumb == 1 && w.FadeTime == 0; });
    add(
        "chase running, fade time",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            move(d.w.Tempor, 1);
            click(d.w.ChaseBtn[1]);
            d.sim.clock().advance(300);
        },
        [](const Lumivor& w) { return w.ChaseState == 1 && w.FadeTime == 1; });
    add(
        "editor open",
        [](Desk& d) {
            presetLevels(d);
            recall(d, 1);
            menu(d.w, d.w.Editasub);
        },
        [](const Lumivor& w) { return w.SubEditForm && !w.isEnabled(); });
    const auto twoPreset = [](const Lumivor& w) {
        return w.SinglePresetMode == 0 && w.PresetA[5] == 120 && w.PresetB[19] == 90;
    };
    add(
        "two-preset",
        [](Desk& d) {
            click(d.w.SinglePreset);
            presetLevels(d);
        },
        twoPreset);
    add(
        "two-preset, on/off mode",
        [](Desk& d) {
            click(d.w.SinglePreset);
            presetLevels(d);
            click(d.w.OnOffBtn);
            click(d.w.AllLight[3]);
        },
        [=](const Lumivor& w) { return twoPreset(w) && w.ChannelState[3] == ChannelOn; });
    add(
        "two-preset, A/B time",
        [](Desk& d) {
            click(d.w.SinglePreset);
            presetLevels(d);
            move(d.w.Tempor, 1);
        },
        [=](const Lumivor& w) { return twoPreset(w) && w.XfadeTime == 1; });
    add(
        "two-preset, crossfader between ends",
        [](Desk& d) {
            click(d.w.SinglePreset);
            presetLevels(d);
            move(d.w.TransferNew, 128);
        },
        [=](const Lumivor& w) { return twoPreset(w) && w.BankALevel == 127; });

    // Inside running fades: the handler runs at a yield in the middle of the fade.
    const auto inside = [&s](std::string name, std::function<void(Desk&, const std::function<void()>&)> enter,
                             std::function<bool(const Lumivor&)> reached) {
        s.push_back({std::move(name), std::move(enter), std::move(reached)});
    };
    const auto fading = [](const Lumivor& w) { return w.SubFadeRunning == 1 && w.BusyLock == 1; };
    inside(
        "inside a timed recall",
        [](Desk& d, const std::function<void()>& at) {
            presetLevels(d);
            move(d.w.Tempor, 1);
            atYieldOf(d, 100, at, [&d] { recall(d, 2); });
        },
        fading);
    inside(
        "inside a timed release",
        [](Desk& d, const std::function<void()>& at) {
            presetLevels(d);
            recall(d, 1);
            move(d.w.Tempor, 1);
            atYieldOf(d, 100, at, [&d] { recall(d, 1); });
        },
        fading);
    inside(
        "inside a timed crossfade",
        [](Desk& d, const std::function<void()>& at) {
            click(d.w.SinglePreset);
            presetLevels(d);
            move(d.w.Tempor, 1);
            atYieldOf(d, 100, at, [&d] { click(d.w.Go); });
        },
        [](const Lumivor& w) { return w.XfadeRunning == 1 && w.BusyLock == 1; });
    inside(
        "inside a chase step's fade",
        [](Desk& d, const std::function<void()>& at) {
            presetLevels(d);
            recall(d, 1);
            move(d.w.Tempor, 1);
            click(d.w.ChaseBtn[1]);
            // The first step's fade: its yields come while the clock moves.
            bool done = false;
            int count = 0;
            d.sim.pump().setInputHook([&] {
                if (done || d.w.SubFadeRunning != 1 || ++count != 100) return;
                done = true;
                at();
            });
            while (!done && d.sim.clock().now() < 60000)
                d.sim.clock().advance(50);
            d.sim.pump().setInputHook({});
        },
        [=](const Lumivor& w) { return w.ChaseState == 1 && fading(w); });
    inside(
        "inside a paused fade",
        [](Desk& d, const std::function<void()>& at) {
            presetLevels(d);
            move(d.w.Tempor, 1);
            int count = 0;
            d.sim.pump().setInputHook([&] {
                ++count;
                if (count == 100) click(d.w.PauseBtn);
                if (count == 110) at();
                // The operator takes the pause off again later.
                if (count == 600 && d.w.FadesPaused == 1) click(d.w.PauseBtn);
            });
            recall(d, 2);
            d.sim.pump().setInputHook({});
        },
        [=](const Lumivor& w) { return w.FadesPaused == 1 && fading(w); });
    return s;
}

// ---- what a run sees -----------------------------------------------------------------------------------

// Keys the indicator blinker flips while their mode is on: compared only when it is off.
std::set<const PictureKey*> blinkingKeys(const Lumivor& w) {
    std::set<const PictureKey*> keys;
    const auto add = [&keys](bool on, const PictureKey* key) {
        if (on) keys.insert(key);
    };
    add(w.AssignOnOff == 1, w.OnOffBtn);
    add(w.AssignPan == 1 || w.AssignTilt == 1, w.Pan);
    add(w.AssignPan == 1 || w.AssignTilt == 1, w.Tilt);
    // Memo time parked while the editor is open keeps the face of its last blink.
    add(w.SubTimer == 1 || w.Attivo == 1, w.MemoTime);
    add(w.AssignSub == 1, w.SottoMast);
    add(w.BlackoutLatched == 1 && w.Blackout == 1, w.BlOutBtn);
    add(w.FadesPaused == 1, w.PauseBtn);
    add(w.ProgramMode == 1, w.MemoModeBtn);
    add(w.AssignSolo == 1, w.Solo);
    add(w.SubFlashMode == 1, w.SubFlash);
    if (w.ProgramMode == 1 && w.ActiveSubM >= 1 && w.ActiveSubM <= SubmasterCount)
        keys.insert(w.SubMCmd[w.ActiveSubM]);
    if (w.ChaseState >= 1 && w.ChaseNumb >= 1 && w.ChaseNumb <= ChaseCount)
        keys.insert(w.ChaseBtn[w.ChaseNumb]);
    if (w.ChaseState == 2 || w.ChaseState == 3) {
        for (int s = 1; s <= SubmasterCount; ++s)
            keys.insert(w.SubMCmd[s]);
        for (int p = 1; p <= PageCount; ++p)
            keys.insert(w.PageBtn[p]);
    }
    return keys;
}

// The state that decides what the desk does, one "name=value" line each, in a fixed order.
std::string stateOf(const Lumivor& w) {
    std::ostringstream o;
    const auto value = [&o](const char* name, long v) { o << name << '=' << v << '\n'; };
    const std::pair<const char*, long> scalars[] = {
        {"SinglePresetMode", w.SinglePresetMode},
        {"ProgramMode", w.ProgramMode},
        {"SubFlashMode", w.SubFlashMode},
        {"AssignSub", w.AssignSub},
        {"AssignOnOff", w.AssignOnOff},
        {"AssignPan", w.AssignPan},
        {"AssignTilt", w.AssignTilt},
        {"AssignSolo", w.AssignSolo},
        {"LinkActive", w.LinkActive},
        {"ChaseState", w.ChaseState},
        {"ChaseNumb", w.ChaseNumb},
        {"ActiveSubM", w.ActiveSubM},
        {"ActivePage", w.ActivePage},
        {"ChannelGroup", w.ChannelGroup},
        {"ChannelOffset", w.ChannelOffset},
        {"FadeTime", w.FadeTime},
        {"XfadeTime", w.XfadeTime},
        {"GrandMaster", w.GrandMaster},
        {"SubMasterLevel", w.SubMasterLevel},
        {"FlashLevel", w.FlashLevel},
        {"MasterALevel", w.MasterALevel},
        {"MasterBLevel", w.MasterBLevel},
        {"BankALevel", w.BankALevel},
        {"BankBLevel", w.BankBLevel},
        {"XfadePosition", w.XfadePosition},
        {"TransferPosition", w.TransferPosition},
        {"Blackout", w.Blackout},
        {"BlackoutLatched", w.BlackoutLatched},
        {"FadesPaused", w.FadesPaused},
        {"BusyLock", w.BusyLock},
        {"FaderLock", w.FaderLock},
        {"SubTimer", w.SubTimer},
        {"JoyPanChannel", w.JoyPanChannel},
        {"JoyTiltChannel", w.JoyTiltChannel},
        {"CurrentChaseRate", w.CurrentChaseRate},
        {"Grad", w.Grad},
        {"ShowUnsaved", w.ShowUnsaved},
        {"ShowDiffersFromFile", w.ShowDiffersFromFile},
        {"LiveMemory", w.LiveMemory},
        {"MemoryFadeA", w.MemoryFadeA},
        {"MemoryFadeB", w.MemoryFadeB},
        {"MonitorColour", w.MonitorColour},
        {"LastStoredSub", w.LastStoredSub},
        {"editor open", w.SubEditForm ? 1 : 0},
        {"main window enabled", w.isEnabled() ? 1 : 0},
    };
    for (const auto& [name, v] : scalars)
        value(name, v);
    const auto channels = [&o](const char* name, const auto& array) {
        o << name << '=';
        for (int c = 1; c <= ChannelCount; ++c)
            o << array[c] + 0 << (c < ChannelCount ? ',' : '\n');
    };
    channels("ChannelState", w.ChannelState);
    channels("PresetA", w.PresetA);
    channels("PresetB", w.PresetB);
    // A linked channel's new level reaches the output one engine call late, so how
    // many calls a run made shows there: its output is seen as the next call leaves it.
    ConsoleState settled = w;
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        if (w.AssignSub == 1 && w.ChannelState[c] == ChannelLinked) ::MixEditChannel(settled, c);
    channels("OutputLevels", settled.OutputLevels);
    channels("SubMix", w.SubMix);
    channels("MemoryA", w.MemoryA);
    channels("EditBuffer", w.EditBuffer);
    o << "SubOn=";
    for (int s = 1; s <= SubmasterCount; ++s)
        o << w.SubOn[s] << (s < SubmasterCount ? ',' : '\n');
    // The stored show as a checksum, and the chases.
    std::uint64_t show = 1469598103934665603ull;
    for (int r = 1; r <= ShowStoredRows; ++r)
        for (int c = 1; c <= ShowMemoryColumns; ++c)
            show = (show ^ static_cast<std::uint64_t>(w.ShowMemory[r][c])) * 1099511628211ull;
    o << "show=" << std::hex << show << std::dec << "\nchases=";
    for (int n = 1; n <= ChaseCount; ++n)
        o << w.ChaseBeginPage[n] << ',' << w.ChaseBeginSub[n] << ',' << w.ChaseEndPage[n] << ','
          << w.ChaseEndSub[n] << ',' << w.ChaseRate[n] << (n < ChaseCount ? ' ' : '\n');
    return o.str();
}

// The desk as the operator sees it (its keys and faders), and its state.
std::string observation(const Lumivor& w) {
    std::ostringstream o;
    o << stateOf(w);
    const std::set<const PictureKey*> blinking = blinkingKeys(w);
    for (const PictureKey* key : w.findChildren<PictureKey*>()) {
        o << key->objectName().toStdString() << '=';
        if (blinking.count(key))
            o << "blinking";
        else
            o << key->Picture();
        o << (key->Enabled() ? "" : " disabled") << (key->isHidden() ? " hidden" : "") << '\n';
    }
    for (const Scroller* fader : w.findChildren<Scroller*>())
        o << fader->objectName().toStdString() << '=' << fader->Value()
          << (fader->isHidden() ? " hidden" : "") << '\n';
    return o.str();
}

// ---- runs ----------------------------------------------------------------------------------------------

struct Plan {
    enum Kind { Count, Before, After, AtYield } kind = Count;
    const Input* handler = nullptr;
    const Input* action = nullptr;
    int yield = 0;
};

struct Outcome {
    int yields = 0;
    std::vector<std::uint64_t> signatures; // one per yield, in a count
    bool delivered = false;
    bool refused = false; // the desk was locked as the action came, and it changed nothing
    std::vector<std::pair<std::string, std::string>> failures;
    std::string observed;
};

// The place a yield comes from: its call stack.
std::uint64_t stackSignature() {
    void* frames[SignatureFrames];
    const int n = backtrace(frames, SignatureFrames);
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i)
        h = (h ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    return h;
}

bool deskLocked(const Lumivor& w) {
    return w.BusyLock == 1 || w.FaderLock == 1 || w.MasterBSilent == 1 || w.FadeBankLock == 1 ||
           w.SubFadeRunning == 1 || w.XfadeRunning == 1 || (w.ChaseState == 1 && w.FadeTime > 0) ||
           !w.isEnabled();
}

// The run in progress, written out if the program dies in it.
char runningNow[512] = "";

void onDeath(int signal) {
    const char head[] = "\nsweep: the program died in the run: ";
    [[maybe_unused]] ssize_t n = ::write(2, head, sizeof head - 1);
    n = ::write(2, runningNow, std::strlen(runningNow));
    n = ::write(2, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The sweep of one start state; every run plays on a desk of its own.
class Sweeper {
public:
    Sweeper(const StartState& state, const Options& options) : state_(state), options_(options) {}
    Result run();

private:
    Outcome play(const Plan& plan);
    void trial(Desk& d);
    void finish(Desk& d);
    void onYield(Desk& d);
    std::vector<int> chosenYields(const Outcome& count) const;
    using Reference = std::function<const Outcome&()>;
    void judge(const Input& h, const Input& a, int k, const Outcome& run, const Outcome& alone,
               const Reference& after, const Reference& before);
    void report(const Input& h, const Input* a, int k, const std::string& kind, const std::string& detail);
    void reportRun(const Input& h, const Input* a, int k, const Outcome& outcome);

    const StartState& state_;
    Options options_;
    long pairs_ = 0;
    std::vector<Input> actions_ = operatorActions();
    std::vector<Input> handlers_ = handlers(actions_);
    Result result_;

    // The run in play.
    Plan plan_;
    Outcome outcome_;
    bool inHandler_ = false;
    int depth_ = 0;
    int yields_ = 0;
    int pausedPasses_ = 0;
    double started_ = 0;
    bool hung_ = false;
};

bool contains(const std::string& name, const std::string& part) {
    return part.empty() || name.find(part) != std::string::npos;
}

Result Sweeper::run() {
    previousHandler = qInstallMessageHandler(messageHandler);
    const auto died = std::signal(SIGSEGV, onDeath);
    const auto aborted = std::signal(SIGABRT, onDeath);
    // What can run in the start state, seen on a desk standing there.
    std::vector<const Input*> handlers, actions;
    {
        Desk d;
        current = &d;
        state_.enter(d, [&] {
            if (!state_.reached(d.w)) d.fail("the start state is not reached", state_.name);
            for (const Input& h : handlers_)
                if (contains(h.name, options_.handler) && (!h.applicable || h.applicable(d)) &&
                    (!h.sameHandlerAsAnother || options_.yields == Options::Yields::Every))
                    handlers.push_back(&h);
            for (const Input& a : actions_)
                if (contains(a.name, options_.action) && (!a.applicable || a.applicable(d)))
                    actions.push_back(&a);
        });
        current = nullptr;
        for (const auto& [kind, detail] : d.failures)
            result_.findings.push_back({"(start state)", "", 0, kind, detail});
    }
    if (result_.findings.empty()) {
        for (const Input* h : handlers) {
            ++result_.handlers;
            const Outcome alone = play({Plan::Count, h, nullptr, 0});
            reportRun(*h, nullptr, Finding::Alone, alone);
            if (alone.yields == 0) continue;
            ++result_.yieldingHandlers;
            result_.yields += alone.yields;
            const std::vector<int> ks = chosenYields(alone);
            result_.sweptYields += static_cast<long>(ks.size());
            if (options_.verbose)
                std::fprintf(stderr, "sweep: %s: %s: %d yields, %zu swept\n", state_.name.c_str(),
                             h->name.c_str(), alone.yields, ks.size());
            for (const Input* a : actions) {
                if (pairs_++ % std::max(options_.share, 1) != 0) continue;
                ++result_.actions;
                // The references are played when a run needs them, each once.
                std::optional<Outcome> before, after;
                const auto reference = [&](std::optional<Outcome>& ref, Plan::Kind kind) -> const Outcome& {
                    if (!ref) {
                        ref = play({kind, h, a, 0});
                        reportRun(*h, a, kind == Plan::Before ? Finding::Before : Finding::After, *ref);
                    }
                    return *ref;
                };
                for (const int k : ks) {
                    const Outcome run = play({Plan::AtYield, h, a, k});
                    reportRun(*h, a, k, run);
                    judge(
                        *h, *a, k, run, alone,
                        [&]() -> const Outcome& { return reference(after, Plan::After); },
                        [&]() -> const Outcome& { return reference(before, Plan::Before); });
                }
            }
        }
    }
    std::signal(SIGSEGV, died);
    std::signal(SIGABRT, aborted);
    qInstallMessageHandler(previousHandler);
    return std::move(result_);
}

// The first two and the last two yields of every place the handler yields from.
std::vector<int> Sweeper::chosenYields(const Outcome& count) const {
    std::vector<int> ks;
    if (options_.yield > 0) {
        if (options_.yield <= count.yields) ks.push_back(options_.yield);
        return ks;
    }
    if (options_.yields == Options::Yields::Every) {
        for (int k = 1; k <= count.yields; ++k)
            ks.push_back(k);
        return ks;
    }
    std::map<std::uint64_t, std::vector<int>> sites;
    for (int k = 1; k <= count.yields; ++k)
        sites[count.signatures[static_cast<std::size_t>(k - 1)]].push_back(k);
    std::set<int> chosen;
    for (const auto& [signature, at] : sites) {
        const std::size_t n = at.size();
        for (std::size_t i : {std::size_t(0), std::size_t(1), n - 2, n - 1})
            if (i < n) chosen.insert(at[i]);
    }
    return {chosen.begin(), chosen.end()};
}

// One run on a fresh desk: into the start state, the plan there, then everything finishes.
Outcome Sweeper::play(const Plan& plan) {
    ++result_.runs;
    std::snprintf(runningNow, sizeof runningNow, "%s: %s%s%s, plan %d, yield %d", state_.name.c_str(),
                  plan.handler->name.c_str(), plan.action ? ", " : "",
                  plan.action ? plan.action->name.c_str() : "", int(plan.kind), plan.yield);
    plan_ = plan;
    outcome_ = Outcome{};
    inHandler_ = false;
    depth_ = 0;
    yields_ = 0;
    pausedPasses_ = 0;
    hung_ = false;
    Desk d;
    current = &d;
    state_.enter(d, [&] { trial(d); });
    finish(d);
    current = nullptr;
    outcome_.yields = yields_;
    outcome_.failures = d.failures;
    return std::move(outcome_);
}

// The plan, in the start state: the handler, with the action before, after or at one of its yields.
void Sweeper::trial(Desk& d) {
    d.failures.clear();
    d.checks.beginAction();
    started_ = d.sim.clock().now();
    d.sim.pump().setInputHook([this, &d] { onYield(d); });
    d.checks.observe();
    if (plan_.kind == Plan::Before) {
        ++depth_;
        plan_.action->run(d);
        --depth_;
        d.checks.observe();
        d.checks.checkAlways();
    }
    inHandler_ = true;
    plan_.handler->run(d);
    inHandler_ = false;
    d.checks.observe();
    d.checks.checkAlways();
    if (plan_.kind == Plan::After) {
        ++depth_;
        plan_.action->run(d);
        --depth_;
        d.checks.observe();
        d.checks.checkAlways();
    }
}

void Sweeper::onYield(Desk& d) {
    Lumivor& w = d.w;
    d.checks.observe();
    if (!hung_ && d.sim.clock().now() - started_ > LongestRun) {
        d.fail("a fade that never ended", "still waiting after ten minutes");
        hung_ = true;
    }
    if (hung_) {
        platform::abortToken().raise();
        return;
    }
    d.checks.watchFade();
    if (depth_ > 0) return;
    // A paused fade waits for the operator, who takes the pause off after a while
    // (closing the editor first, which keeps the console's keys from him).
    if ((w.SubFadeRunning == 1 || w.XfadeRunning == 1) && w.FadesPaused == 1) {
        if (++pausedPasses_ > PausedPassesBeforeResume) {
            pausedPasses_ = 0;
            ++depth_;
            if (SubEdit* e = d.editor()) click(e->Chiudi);
            click(w.PauseBtn);
            --depth_;
        }
    } else {
        pausedPasses_ = 0;
    }
    if (!inHandler_) return;
    ++yields_;
    if (plan_.kind == Plan::Count) outcome_.signatures.push_back(stackSignature());
    if (plan_.kind == Plan::AtYield && yields_ == plan_.yield) {
        outcome_.delivered = true;
        const bool locked = deskLocked(w);
        const std::string before = stateOf(w);
        if (options_.verbose && options_.yield > 0)
            std::fprintf(
                stderr,
                "sweep: at yield %d, %.1f ms: BusyLock %d FaderLock %d SubFadeRunning %d XfadeRunning %d "
                "ChaseState %d FadeTime %d ActiveSubM %d SubFadeStep %d LiveMemory %d HoldFadersOnce %d\n",
                yields_, d.sim.clock().now() - started_, w.BusyLock, w.FaderLock, w.SubFadeRunning,
                w.XfadeRunning, w.ChaseState, int(w.FadeTime), w.ActiveSubM, int(w.SubFadeStep),
                int(w.LiveMemory), int(w.HoldFadersOnce));
        ++depth_;
        plan_.action->run(d);
        --depth_;
        outcome_.refused = locked && stateOf(w) == before;
        d.checks.observe();
        d.checks.checkAlways();
    }
}

// Once the start state's own handler has returned: the harness lets go of
// what it holds, the timers run out, the invariants are checked and the desk is seen.
void Sweeper::finish(Desk& d) {
    Lumivor& w = d.w;
    ++depth_; // the harness's own input from here
    for (int k : std::set<int>(d.heldKeys))
        releaseChannelKey(d, k);
    for (int s : std::set<int>(d.heldSubs)) {
        d.heldSubs.erase(s);
        release(w.SubMCmd[s]);
    }
    if (w.FadesPaused == 1) click(w.PauseBtn);
    if (w.ChaseState == 1 && w.ChaseNumb >= 1 && w.ChaseNumb <= ChaseCount) click(w.ChaseBtn[w.ChaseNumb]);
    d.sim.clock().advance(FinishMs);
    d.checks.observe();
    d.checks.checkAlways();
    d.checks.checkAtRest();
    d.checks.setSubmasterKeysHeld(false);
    d.checks.checkLevels();
    w.runHandler("HiResTimer14_Timer", [&w] { w.HiResTimer14_Timer(); });
    d.checks.checkPresetsKept();
    d.checks.checkFaders();
    d.checks.checkKeys();
    d.sim.pump().setInputHook({});
    outcome_.observed = observation(w);
}

// The lines in which two observations differ, at most a few.
std::string differences(const std::string& a, const std::string& b, int most = 4) {
    std::istringstream ia(a), ib(b);
    std::string la, lb, out;
    int shown = 0;
    while (std::getline(ia, la) && std::getline(ib, lb)) {
        if (la == lb) continue;
        if (shown++ >= most) {
            out += " ...";
            break;
        }
        const auto eq = la.find('=');
        const std::string name = la.substr(0, eq);
        out += (out.empty() ? "" : "; ") + name + " " + la.substr(eq + 1) + " (reference " +
               lb.substr(lb.find('=') + 1) + ")";
    }
    return out;
}

void Sweeper::judge(const Input& h, const Input& a, int k, const Outcome& run, const Outcome& alone,
                    const Reference& after, const Reference& before) {
    if (!run.delivered) {
        report(h, &a, k, "the input was not delivered", "the handler yielded fewer times than counted");
        return;
    }
    // Refused under the handler's own lock: the desk ends as the handler alone leaves it.
    if (run.refused && run.observed == alone.observed) return;
    if (run.observed == after().observed || run.observed == before().observed) return;
    const int most = options_.verbose ? 1000 : 4;
    report(h, &a, k, "the desk ends neither as with the input before nor after the handler",
           "against before: " + differences(run.observed, before().observed, most) +
               " | against after: " + differences(run.observed, after().observed, most) +
               (run.refused ? " | refused under a lock, against the handler alone: " +
                                  differences(run.observed, alone.observed, most)
                            : ""));
}

void Sweeper::report(const Input& h, const Input* a, int k, const std::string& kind,
                     const std::string& detail) {
    result_.findings.push_back({h.name, a ? a->name : "", k, kind, detail});
}

void Sweeper::reportRun(const Input& h, const Input* a, int k, const Outcome& outcome) {
    for (const auto& [kind, detail] : outcome.failures)
        report(h, a, k, kind, detail);
}

} // namespace

std::vector<std::string> startStates() {
    std::vector<std::string> names;
    for (const StartState& s : states())
        names.push_back(s.name);
    return names;
}

Result sweepStartState(const std::string& state, const Options& options) {
    // Every run starts a console, which writes its settings and show with a sync
    // each: in memory, where the machine has a file system there, that costs nothing.
    const QByteArray tmp = qgetenv("TMPDIR");
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    if (inMemory) qputenv("TMPDIR", "/dev/shm");
    const auto restore = qScopeGuard([&] {
        if (!inMemory) return;
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    for (const StartState& s : states()) {
        if (s.name != state) continue;
        Sweeper sweeper(s, options);
        return sweeper.run();
    }
    Result r;
    r.findings.push_back({"", "", 0, "no such start state", state});
    return r;
}

} // namespace sweep
