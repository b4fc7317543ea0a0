// The two sweeps that paint the desk's legends as locked while a fade, recall
// or chase holds the desk, and back to the colours of the current modes when
// it is free again. Neither keeps any state: each reads the flags as they are.
// Several legends are written twice; the later write is the one that stands.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"

namespace {

// A null legend is skipped, so a sweep can name every slot it colours without checking each one
// first.
void paint(Legend* legend, QRgb colour) {
    if (legend) legend->setForeColor(QColor(colour));
}

void face(PictureKey* key, KeyFace picture) {
    if (key) key->setPicture(picture);
}

} // namespace

// Writes only the legends its conditions reach; the rest keep their colour. single and two come
// from SinglePresetMode, and a value other than 0 or 1 makes both false, so every mode-dependent
// write is skipped.
void Lumivor::LabelsOn() {
    const bool single = SinglePresetMode == 1;
    const bool two = SinglePresetMode == 0;
    // True during a timed fade: a submaster fade or running chase with FadeTime of at least 1, or
    // a crossfade with XfadeTime of at least 1. SubFadeRunning 1 with FadeTime 0 gives false,
    // leaving Label2[5] as it was.
    const bool fadeLocked =
        ((SubFadeRunning == 1 || ChaseState == 1) && FadeTime >= 1) || (XfadeRunning == 1 && XfadeTime >= 1);

    if (fadeLocked) paint(Label2[5], LegendLocked);
    if (AudioOn == 0 && ChaseState == 0 && single) paint(Label2[42], LegendLocked);
    if (single) paint(Label2[33], LegendLocked);
    if (two) {
        paint(Label115, LegendLocked);
        paint(Label2[48], LegendLocked);
    }
    if (single) paint(Label2[51], LegendLocked);
    paint(Label2[57], LegendLocked);
    paint(Label2[29], LegendLocked);
    // Asked again for the tilt legend, only when the pan legend was painted.
    if (JoyCount() == 1) {
        paint(Label2[30], LegendLocked);
        if (JoyCount() == 1) paint(Label2[59], LegendLocked);
    }
    if (ProgramMode == 0 && single) paint(Label2[26], LegendLocked);
    if (single) {
        for (int i : {1, 2, 22})
            paint(Label2[i], LegendLocked);
        paint(Label116, LegendLocked);
        paint(Label2[34], LegendLocked);
        paint(Label2[47], LegendLocked);
    }
    paint(Label2[32], LegendLocked);
    // Label2[3] ends locked for ChaseState 0, or for ChaseState 1 with FadeTime 2; with ChaseState
    // 1 and FadeTime 0 the next line paints it off instead.
    if (ChaseState == 0 || (ChaseState == 1 && FadeTime >= 1)) paint(Label2[3], LegendLocked);
    // A chase stepping without a fade time leaves the submaster master usable.
    if (ChaseState == 1 && FadeTime == 0) paint(Label2[3], LegendOff);
    // Skipped while NextPressed is nonzero, so a held next key keeps its face during the lock.
    if (NextPressed == 0 && (BusyLock == 1 || ChaseState == 1 || SubFadeRunning == 1)) {
        if (single) paint(Label2[47], LegendLocked);
        face(NextBtn, FrameOff);
    }
    if (two) {
        face(Go, LampOff);
        paint(Label2[17], LegendLocked);
    }
    if ((BusyLock == 1 && ChaseState == 0) || (ChaseState == 1 && FadeTime >= 1)) {
        paint(Label2[15], LegendLocked);
        paint(Label2[0], LegendLocked);
        if (two) {
            paint(Label2[45], LegendLocked);
            // In two-preset mode Label2[46] stays ready when a crossfade time is set, for example
            // XfadeTime 3.
            paint(Label2[46], XfadeTime != 0 ? LegendReady : LegendLocked);
        }
    }
    // In two-preset mode with no chase, turns the SinglePreset lamp off while the crossfader sits
    // between its ends (BankALevel 1 to 254) or the desk is busy.
    if (two && ChaseState == 0 && ((BankALevel > 0 && BankALevel < 255) || BusyLock == 1)) {
        paint(Label2[32], LegendLocked);
        face(SinglePreset, LampOff);
    }
    // ChaseNumb indexes Label8 only inside 0..ChaseCount; a value outside that range paints
    // nothing.
    if (BusyLock == 1) {
        // Label8(0) exists for "no chase chosen" and is never shown.
        if (ChaseState == 0 && ChaseNumb >= 0 && ChaseNumb <= ChaseCount)
            paint(Label8[ChaseNumb], LegendLocked);
        if (ChaseState == 1) paint(Label2[56], LegendLocked);
    }
}

// Where a legend is written twice the later branch decides, as with Label116, Label2[32],
// Label2[47] and Label2[3].
void Lumivor::LabelsOff() {
    const bool single = SinglePresetMode == 1;
    const bool two = SinglePresetMode == 0;
    // True at level 0 or 255; a level of 128 leaves the Go lamp and Label2[17] untouched.
    const bool crossfaderAtAnEnd = BankALevel == 0 || BankALevel == 255;

    if (XfadeRunning == 0 && SubFadeRunning == 0 && ChaseState == 0) paint(Label2[5], LegendOff);
    if (ChaseState == 0 && single) paint(Label2[33], LegendOff);
    if (AudioOn == 0 && ChaseState == 0) {
        if (single) paint(Label2[42], LegendOff);
        if (two) paint(Label2[42], LegendReady);
    }
    if (two) {
        paint(Label115, LegendOff);
        paint(Label2[48], LegendOff);
    }
    paint(Label2[57], AssignOnOff == 1 ? LegendOn : LegendOff);
    paint(Label2[29], AssignSolo == 1 ? LegendOn : LegendOff);
    if (JoyCount() == 1) {
        paint(Label2[30], AssignPan == 1 ? LegendOn : LegendOff);
        paint(Label2[59], AssignTilt == 1 ? LegendOn : LegendOff);
    }
    // First match wins: AssignSub 1 gives On; otherwise ActiveSubM 3 gives Off; otherwise
    // ActiveSubM 0 gives Ready; a negative ActiveSubM leaves the legend as it was.
    if (AssignSub == 1)
        paint(Label2[51], LegendOn);
    else if (ActiveSubM >= 1)
        paint(Label2[51], LegendOff);
    else if (ActiveSubM == 0)
        paint(Label2[51], LegendReady);
    if (single) paint(Label116, SubTimer == 1 ? LegendOn : LegendOff);
    if (ProgramMode == 0 && single) {
        if (ActiveSubM >= 1) paint(Label2[26], LegendOff);
        if (ActiveSubM == 0) paint(Label2[26], LegendReady);
    }
    if (single)
        for (int i : {1, 2, 34, 47, 3})
            paint(Label2[i], LegendOff);
    if (SubFlashMode == 1)
        paint(Label2[22], LegendOn);
    else if (SubFlashMode == 0 && single)
        paint(Label2[22], LegendOff);
    if (crossfaderAtAnEnd) {
        if (two) paint(Label2[32], LegendOn);
        if (single) paint(Label2[32], LegendOff);
    }
    if (SubTimer == 1)
        paint(Label116, LegendOn);
    else if (SubTimer == 0 && single)
        paint(Label116, LegendOff);
    if (ChaseState == 1 && FadeTime == 0) {
        if (single) paint(Label2[34], LegendOff);
        paint(Label2[3], LegendOff);
    }
    // Program mode makes Label2[47] ready even with the next key held; with ProgramMode 0, a held
    // next key keeps its face.
    if (ProgramMode == 1) {
        paint(Label2[47], LegendReady);
        face(NextBtn, FrameOff);
    }
    if (ProgramMode == 0 && NextPressed == 0) {
        if (single) paint(Label2[47], LegendOff);
        face(NextBtn, FrameOff);
    }
    if (two && crossfaderAtAnEnd) {
        face(Go, LampOff);
        paint(Label2[17], LegendOff);
    }
    paint(Label2[15], LegendOff);
    paint(Label2[0], LegendOff);
    if (single) {
        paint(Label2[45], LegendReady);
        paint(Label2[46], LegendReady);
    } else if (two) {
        paint(Label2[45], LegendOff);
        paint(Label2[46], XfadeTime >= 1 ? LegendReady : LegendOff);
    }
    // With two presets and no chase this overrides the crossfader-end write: Label2[32] ends On
    // and the SinglePreset lamp lit.
    if (two && ChaseState == 0) {
        paint(Label2[32], LegendOn);
        face(SinglePreset, LampOn);
    }
    if (BusyLock == 0 && ChaseState == 0 && ProgramMode == 0) {
        if (single) {
            if (ChaseNumb >= 0 && ChaseNumb <= ChaseCount) paint(Label8[ChaseNumb], LegendOff);
            paint(Label2[9], LegendReady);
        }
        // With no chase chosen there is no chase key to reset.
        if (FadeTime > 0 && ChaseNumb >= 1 && ChaseNumb <= ChaseCount) face(ChaseBtn[ChaseNumb], FrameOff);
    }
    paint(Label2[56], LegendOff);
}
