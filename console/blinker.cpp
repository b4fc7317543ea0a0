// The indicator blinker: every 250 ms the keys of the modes that are on show
// their other face, and the joystick and interface lamps show what is there.
// Each blinking item has its own phase, so a key may start a new period of
// its mode in either face; a key whose mode has ended keeps its last face.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"

#include <QColor>

namespace {

const QColor Black(0, 0, 0);
const QColor LampLit(255, 0, 0);

void face(PictureKey* key, KeyFace picture) {
    if (key) key->setPicture(picture);
}

void paint(Legend* legend, const QColor& colour) {
    if (legend) legend->setForeColor(colour);
}

void lamp(Legend* legend, const QColor& colour) {
    if (legend) legend->setBackColor(colour);
}

// One blink: the first face while the phase is 0, the second while it is 1;
// the phase flips for the next tick.
template <typename Show> void blink(std::int16_t& phase, Show show) {
    const bool first = phase == 0;
    show(first);
    phase = first ? 1 : 0;
}

bool isSubmaster(int n) {
    return n >= 1 && n <= SubmasterCount;
}

bool isPage(int n) {
    return n >= 1 && n <= PageCount;
}

} // namespace

void Lumivor::HiResTimer2_Timer() {
    // Joystick: pan and tilt can be assigned only while exactly one joystick answers.
    if (JoyCount(true) == 1) {
        lamp(Label5, LampLit);
        Pan->setEnabled(true);
        Tilt->setEnabled(true);
        // While the desk is busy the locked red of the legends stays.
        if (AssignPan == 0 && BusyLock == 0) paint(Label2[30], QColor(LegendOff));
        if (AssignTilt == 0 && BusyLock == 0) paint(Label2[59], QColor(LegendOff));
    } else {
        lamp(Label5, Black);
        Pan->setEnabled(false);
        Tilt->setEnabled(false);
        paint(Label2[30], QColor(LegendReady));
        paint(Label2[59], QColor(LegendReady));
    }

    const auto lampFaces = [](PictureKey* key, bool onFirst) {
        return [key, onFirst](bool first) { face(key, first == onFirst ? LampOn : LampOff); };
    };

    if (AssignOnOff == 1) blink(BlinkOnOff, lampFaces(OnOffBtn, true));
    if (ProgramMode == 1 && isSubmaster(ActiveSubM))
        blink(BlinkProgramSub, lampFaces(SubMCmd[ActiveSubM], false));
    // Pan and tilt share one phase; their modes exclude each other.
    if (AssignPan == 1) blink(BlinkJoy, lampFaces(Pan, false));
    if (AssignTilt == 1) blink(BlinkJoy, lampFaces(Tilt, false));
    if (SubTimer == 1) blink(BlinkMemoTime, lampFaces(MemoTime, false));
    if (AssignSub == 1) blink(BlinkLink, lampFaces(SottoMast, false));
    if (BlackoutLatched == 1 && Blackout == 1)
        blink(BlinkBlackout, [this](bool first) { face(BlOutBtn, first ? FrameOff : FrameOn); });
    if (FadesPaused == 1)
        blink(BlinkPause, [this](bool first) {
            face(PauseBtn, first ? LampOff : LampOn);
            paint(Label2[56], QColor(first ? LegendOff : LegendLocked));
        });
    if (ProgramMode == 1) blink(BlinkProgram, lampFaces(MemoModeBtn, true));
    if (AssignSolo == 1) blink(BlinkSolo, lampFaces(Solo, true));
    if (Scelta > SceltaPro) {
        // No interface: nothing is sent, so the lamp is dark and the name blinks.
        lamp(label9, Black);
        blink(BlinkInterfaceNone,
              [this](bool first) { paint(Label2[54], QColor(first ? LegendOff : LegendLocked)); });
    }
    if (Scelta < SceltaNone)
        blink(BlinkActivity, [this](bool first) { lamp(label9, first ? Black : LampLit); });
    if (SubFlashMode == 1) blink(BlinkSubFlash, lampFaces(SubFlash, false));

    const std::int16_t n = ChaseNumb;
    const bool chaseChosen = n >= 1 && n <= ChaseCount;
    if ((ChaseState == 2 || ChaseState == 3) && chaseChosen) {
        blink(BlinkChaseDef, [this, n](bool first) {
            // The begin and end chosen so far blink on their page and submaster keys.
            const KeyFace mark = first ? LampOn : LampFlash;
            if (ChaseBeginSubSet[n] == 1 && isSubmaster(ChaseBeginSub[n]))
                face(SubMCmd[ChaseBeginSub[n]], mark);
            if (ChaseEndSubSet[n] == 1 && isSubmaster(ChaseEndSub[n])) face(SubMCmd[ChaseEndSub[n]], mark);
            if (ChaseBeginPageSet[n] == 1 && isPage(ChaseBeginPage[n]))
                face(PageBtn[ChaseBeginPage[n]], mark);
            if (ChaseEndPageSet[n] == 1 && isPage(ChaseEndPage[n])) face(PageBtn[ChaseEndPage[n]], mark);
            face(ChaseBtn[n], first ? FrameRun : FrameOn);
            paint(Label8[n], first ? QColor(LegendOn) : Black);
        });
    }
    // The chase timer flips the same phase at each step.
    if (ChaseState == 1 && chaseChosen)
        blink(ChaseBlink, [this, n](bool first) { face(ChaseBtn[n], first ? FrameRun : FrameOn); });
}
