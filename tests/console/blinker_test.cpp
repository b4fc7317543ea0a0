// The indicator blinker: the joystick lamp and the pan and tilt keys, the two
// faces of every blinking item with its own phase, what an idle tick leaves
// alone, and the 250 ms cadence after a reset.

#include "console_desk.h"

#include "platform/joystick_sim.h"

#include <functional>
#include <map>

namespace {

using namespace consoletest;

// The lamp colour expected whenever no single stick can be read; the other colours named in the
// cases come from the tests' colours header.
const QColor Black(0, 0, 0);

// Adds simulated joysticks that live as long as each test, so the blinker's reads of the sticks
// see exactly what a case plugs, unplugs or makes fail.
struct Blinker : ConsoleDesk {
    platform::joystick::ScopedSimulation joy;

    // Calls the blinker's timer handler directly, so one call is one tick, with no clock to
    // advance.
    void tick() { w.HiResTimer2_Timer(); }

    // Snapshots every PictureKey's picture by object name; two snapshots are equal only if every
    // key shows the same picture, and keys sharing a name would count as one entry.
    std::map<QString, int> keyFaces() const {
        std::map<QString, int> faces;
        for (const PictureKey* k : w.findChildren<PictureKey*>())
            faces[k->objectName()] = k->Picture();
        return faces;
    }
};

// Taken together, the cases show that the lamp turns red and the pan and tilt keys are enabled
// only when exactly one stick is plugged and its position can be read. Two sticks, no stick or an
// unreadable stick all give a black lamp, disabled keys and teal legends.
TEST_F(Blinker, JoystickLampAndPanTiltKeysFollowTheReadableJoysticks) {
    struct Case {
        const char* what;
        int plugged;    // sticks 0..plugged-1
        bool readFails; // stick 0's position cannot be read
        bool busy, panOn;
        QColor lamp;
        bool enabled;
        QColor pan, tilt; // legends, painted Orange / Red beforehand as the case says
    };
    const Case cases[] = {
        {"one stick", 1, false, false, false, Red, true, Grey, Grey},
        {"one stick, desk busy: the locked red stays", 1, false, true, false, Red, true, Red, Red},
        {"one stick, pan mode on", 1, false, false, true, Red, true, Orange, Grey},
        {"no stick", 0, false, false, false, Black, false, Teal, Teal},
        {"two sticks", 2, false, false, false, Black, false, Teal, Teal},
        {"one stick that cannot be read", 1, true, false, false, Black, false, Teal, Teal},
        {"no stick, busy", 0, false, true, true, Black, false, Teal, Teal},
    };
    for (const Case& k : cases) {
        // Every id a case can plug is unplugged first, so sticks left by the previous case never
        // carry over.
        for (std::uint32_t id = 0; id < 3; ++id)
            joy.sticks().unplug(id);
        for (int id = 0; id < k.plugged; ++id)
            joy.sticks().plug(std::uint32_t(id));
        // Set on every case, including to false, so a failure set by one case does not leak into
        // the next.
        joy.sticks().failPosition(0, k.readFails);
        w.BusyLock = k.busy ? 1 : 0;
        w.AssignPan = k.panOn ? 1 : 0;
        // Each key starts in the opposite state from the one expected, so a passing check proves
        // the tick set it.
        w.Pan->setEnabled(!k.enabled);
        w.Tilt->setEnabled(!k.enabled);
        // Blue is neither expected lamp colour, so the lamp check can only pass if the tick
        // painted it.
        w.Label5->setBackColor(Qt::blue);
        // The pre-painting is what makes the "busy" rows mean something. With one stick and a busy
        // desk, the red survives the tick. With no stick, even a busy red legend is repainted
        // teal.
        w.Label2[30]->setForeColor(k.busy ? Red : k.panOn ? Orange : Teal);
        w.Label2[59]->setForeColor(k.busy ? Red : Teal);
        tick();
        EXPECT_EQ(w.Label5->BackColor(), k.lamp) << k.what;
        EXPECT_EQ(w.Pan->Enabled(), k.enabled) << k.what;
        EXPECT_EQ(w.Tilt->Enabled(), k.enabled) << k.what;
        EXPECT_EQ(w.Label2[30]->ForeColor(), k.pan) << k.what;
        EXPECT_EQ(w.Label2[59]->ForeColor(), k.tilt) << k.what;
    }
}

// What one blinking item shows, as text, so that keys and legends compare alike.
QString pic(const PictureKey* k) {
    // Turns the picture number into text, so key faces and legend colours can be joined into one
    // string per case.
    return QString::number(k->Picture());
}
QString fore(const Legend* l) {
    // QColor::name gives "#rrggbb", for example "#bcbcbc" for the grey face.
    return l->ForeColor().name();
}
QString back(const Legend* l) {
    return l->BackColor().name();
}

// Every case starts from phase 0. The first tick shows the first face and sets the phase to 1. The
// second tick shows the second face and sets it back to 0.
TEST_F(Blinker, EachItemAlternatesItsTwoFacesOnItsOwnPhase) {
    struct Case {
        const char* what;
        std::function<void(Lumivor&)> on;
        std::function<QString(Lumivor&)> shows;
        // A pointer to the item's own phase counter, so one loop can read and preset the phase of
        // any item.
        std::int16_t Lumivor::*phase;
        QString first, second;
    };
    const Case cases[] = {
        {"on/off mode", [](Lumivor& l) { l.AssignOnOff = 1; }, [](Lumivor& l) { return pic(l.OnOffBtn); },
         &Lumivor::BlinkOnOff, "104", "105"},
        {"submaster being programmed",
         [](Lumivor& l) {
             // Only the active submaster's key blinks, so the case watches SubMCmd[7].
             l.ProgramMode = 1;
             l.ActiveSubM = 7;
         },
         [](Lumivor& l) { return pic(l.SubMCmd[7]); }, &Lumivor::BlinkProgramSub, "105", "104"},
        {"pan mode", [](Lumivor& l) { l.AssignPan = 1; }, [](Lumivor& l) { return pic(l.Pan); },
         &Lumivor::BlinkJoy, "105", "104"},
        {"tilt mode", [](Lumivor& l) { l.AssignTilt = 1; }, [](Lumivor& l) { return pic(l.Tilt); },
         &Lumivor::BlinkJoy, "105", "104"},
        {"memo time", [](Lumivor& l) { l.SubTimer = 1; }, [](Lumivor& l) { return pic(l.MemoTime); },
         &Lumivor::BlinkMemoTime, "105", "104"},
        {"link mode", [](Lumivor& l) { l.AssignSub = 1; }, [](Lumivor& l) { return pic(l.SottoMast); },
         &Lumivor::BlinkLink, "105", "104"},
        {"latched blackout",
         [](Lumivor& l) {
             // The case sets both flags, latched and blacked out.
             l.BlackoutLatched = 1;
             l.Blackout = 1;
         },
         [](Lumivor& l) { return pic(l.BlOutBtn); }, &Lumivor::BlinkBlackout, "109", "108"},
        {"pause", [](Lumivor& l) { l.FadesPaused = 1; },
         [](Lumivor& l) { return pic(l.PauseBtn) + " " + fore(l.Label2[56]); }, &Lumivor::BlinkPause,
         "105 #bcbcbc", "104 #ff0000"},
        {"programming mode", [](Lumivor& l) { l.ProgramMode = 1; },
         [](Lumivor& l) { return pic(l.MemoModeBtn); }, &Lumivor::BlinkProgram, "104", "105"},
        {"solo mode", [](Lumivor& l) { l.AssignSolo = 1; }, [](Lumivor& l) { return pic(l.Solo); },
         &Lumivor::BlinkSolo, "104", "105"},
        {"no interface: the name blinks, the lamp stays dark", [](Lumivor& l) { l.Scelta = SceltaNone; },
         [](Lumivor& l) { return fore(l.Label2[54]) + " " + back(l.label9); }, &Lumivor::BlinkInterfaceNone,
         "#bcbcbc #000000", "#ff0000 #000000"},
        {"an interface: the lamp blinks, the name is left alone",
         [](Lumivor& l) { l.Scelta = SceltaOpenDmx; },
         [](Lumivor& l) { return back(l.label9) + " " + fore(l.Label2[54]); }, &Lumivor::BlinkActivity,
         "#000000 #0000ff", "#ff0000 #0000ff"},
        {"submaster flash mode", [](Lumivor& l) { l.SubFlashMode = 1; },
         [](Lumivor& l) { return pic(l.SubFlash); }, &Lumivor::BlinkSubFlash, "105", "104"},
        {"chase being defined, begin page and submaster chosen",
         [](Lumivor& l) {
             // A chase under definition, with its begin page 2 and begin submaster 9 marked. The
             // keys for those two, chase key 4 and the chase's legend all alternate together.
             l.ChaseState = 3;
             l.ChaseNumb = 4;
             l.ChaseBeginPage[4] = 2;
             l.ChaseBeginPageSet[4] = 1;
             l.ChaseBeginSub[4] = 9;
             l.ChaseBeginSubSet[4] = 1;
             l.ChaseEndPage[4] = 5; // not chosen yet: its key is left alone
             l.ChaseEndSub[4] = 11;
         },
         [](Lumivor& l) {
             // The end page and end submaster keys read the same on both ticks, which shows they
             // are left alone.
             return pic(l.PageBtn[2]) + " " + pic(l.SubMCmd[9]) + " " + pic(l.ChaseBtn[4]) + " " +
                    fore(l.Label8[4]) + " " + pic(l.PageBtn[5]) + " " + pic(l.SubMCmd[11]);
         },
         &Lumivor::BlinkChaseDef, "104 104 110 #ff7f00 105 105", "106 106 108 #000000 105 105"},
        {"chase end being chosen, both marks set",
         [](Lumivor& l) {
             // In state 2, with all four marks set, the begin and end keys for both page and
             // submaster blink in step.
             l.ChaseState = 2;
             l.ChaseNumb = 9;
             l.ChaseBeginPage[9] = 1;
             l.ChaseEndPage[9] = 3;
             l.ChaseBeginSub[9] = 1;
             l.ChaseEndSub[9] = 24;
             l.ChaseBeginPageSet[9] = l.ChaseEndPageSet[9] = l.ChaseBeginSubSet[9] = l.ChaseEndSubSet[9] = 1;
         },
         [](Lumivor& l) {
             return pic(l.PageBtn[1]) + " " + pic(l.PageBtn[3]) + " " + pic(l.SubMCmd[1]) + " " +
                    pic(l.SubMCmd[24]);
         },
         &Lumivor::BlinkChaseDef, "104 104 104 104", "106 106 106 106"},
        {"running chase",
         [](Lumivor& l) {
             // A running chase blinks its own key under a separate phase counter, ChaseBlink.
             l.ChaseState = 1;
             l.ChaseNumb = 2;
         },
         [](Lumivor& l) { return pic(l.ChaseBtn[2]); }, &Lumivor::ChaseBlink, "110", "108"},
    };
    for (const Case& k : cases) {
        // A new console for each case keeps one case's flags and painted faces out of the next.
        console = std::make_unique<Lumivor>(); // every flag 0, every key dark
        Lumivor& l = *console;
        // Defaults to no interface. The two interface cases override this in their setup.
        l.Scelta = SceltaNone;
        // Both start blue, so the "left alone" half of each interface case keeps showing
        // "#0000ff".
        l.Label2[54]->setForeColor(QColor(0, 0, 255));
        l.label9->setBackColor(QColor(0, 0, 255));
        k.on(l);
        // Two ticks from phase 0: the first face, then the second.
        l.HiResTimer2_Timer();
        EXPECT_EQ(k.shows(l), k.first) << k.what;
        EXPECT_EQ(l.*k.phase, 1) << k.what;
        l.HiResTimer2_Timer();
        EXPECT_EQ(k.shows(l), k.second) << k.what;
        EXPECT_EQ(l.*k.phase, 0) << k.what;
        // A phase left at 1 by an earlier period starts the next one on the second face.
        l.*k.phase = 1;
        // With the phase preset to 1, one tick gives the second face. The face therefore follows
        // the stored phase, not the number of ticks since the mode began.
        l.HiResTimer2_Timer();
        EXPECT_EQ(k.shows(l), k.second) << k.what;
        EXPECT_EQ(l.*k.phase, 0) << k.what;
    }
}

TEST_F(Blinker, AnEndedModeKeepsItsLastFaceAndAnIdleTickTouchesNoKey) {
    // One readable stick and a chosen interface: a desk that has blinking work to do without any
    // key mode being active.
    joy.sticks().plug(0);
    w.Scelta = SceltaFerrant;
    // Two idle ticks must leave every key's picture as this snapshot recorded it.
    const auto before = keyFaces();
    tick();
    tick();
    EXPECT_EQ(keyFaces(), before);

    // One tick in solo mode lights the key, because the phase starts at 0.
    w.AssignSolo = 1;
    tick();
    EXPECT_EQ(w.Solo->Picture(), LampOn);
    // After solo ends, two further ticks change neither the key nor its phase. The next solo
    // period therefore starts from the second face.
    w.AssignSolo = 0;
    tick();
    tick();
    EXPECT_EQ(w.Solo->Picture(), LampOn);
    EXPECT_EQ(w.BlinkSolo, 1) << "the phase is kept for the next period";
}

TEST_F(Blinker, AfterAResetTheLegendOfNoInterfaceBlinksEvery250ms) {
    // The reset is what starts the cadence timed here on the simulated clock.
    w.InitDesk();
    w.Scelta = SceltaNone;
    // Phase 0, so the first tick paints grey.
    w.BlinkInterfaceNone = 0;
    QList<QColor> seen;
    // Each period advances 249 ms, then 1 ms more. The colour at 249 ms must match the last tick's
    // colour, which proves no tick fires early. The final millisecond brings the next face.
    for (int i = 0; i < 4; ++i) {
        sim.clock().advance(249);
        const QColor still = w.Label2[54]->ForeColor();
        sim.clock().advance(1);
        // The first period has no earlier face to compare with.
        if (i > 0) {
            EXPECT_EQ(still, seen.back()) << "no change between ticks";
        }
        seen.append(w.Label2[54]->ForeColor());
    }
    EXPECT_EQ(seen, (QList<QColor>{Grey, Red, Grey, Red}));
}

} // namespace
