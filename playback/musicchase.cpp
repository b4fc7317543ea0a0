// The music chase: the audio key that hands the stepping of a chase to the
// sound-to-light analyser, and the step the analyser calls on every trigger.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

namespace {

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

bool isChase(int n) {
    return n >= 1 && n <= ChaseCount;
}

} // namespace

void Lumivor::SSCommand10_Click() {
    // It switches on only while no chase runs or is being defined, and off also while its own chase runs.
    if (BusyLock == 1 || SinglePresetMode == 0 || (AudioGo != 1 && ChaseState == 1) || ProgramMode == 1 ||
        ChaseState == 2 || ChaseState == 3)
        return;

    if (AudioGo == 0) {
        SubFlashSavedTime = static_cast<std::int16_t>(Tempor->Value());
        // Written before AudioGo is set, so the fader's handler takes it: every step switches at once.
        Tempor->letValue(0);
        PreChasePage = ActivePage;
        PreChaseSub = ActiveSubM;
        paint(Label2[8], LegendDimmed);
        // A wrong audio library ends the program inside the opening.
        if (!LoadSpectrum()) return;
        AudioGo = 1;
        paint(Label2[42], LegendOn);
        SSCommand10->setPicture(LampOn);
        paint(Label2[9], LegendDimmed);
        MusicChaseStarted = 1;
        return;
    }
    if (AudioGo != 1) return;

    // Closes the analyser unless the operator already did; also when a
    // console reset cleared AudioOn while the window stayed open.
    UnloadSpectrum();
    paint(Label2[42], LegendOff);
    SSCommand10->setPicture(LampOff);
    for (int k = 1; k <= ChaseCount; ++k) {
        ChaseBtn[k]->setPicture(FrameOff);
        paint(Label8[k], LegendOff);
    }
    // With the analyser closed this is the ordinary left press: it stops the
    // chase and returns to where the desk stood before.
    if (ChaseNumb > 0) ChaseBtn_MouseDown(ChaseNumb, PictureKey::LeftButton, 1, 1, 1);
    AudioGo = 0;
    paint(Label2[8], LegendOff);
    Tempor->letValue(SubFlashSavedTime);
}

void Lumivor::MusiChase() {
    // Only the open analyser steps the music chase; a trigger that still comes
    // after the console reset cleared AudioOn must not lock the desk.
    if (AudioOn != 1) return;
    // Without a chase picked, the one the chase keys last stopped; an unusable number gives chase 1.
    if (!isChase(ChaseNumb)) {
        ReadAudioChaseFile();
        if (!isChase(ChaseNumb)) ChaseNumb = 1;
    }
    const std::int16_t k = ChaseNumb;
    ChaseBtn[k]->setPicture(FrameRun);
    ChaseSlotState[k] = 1;
    ChaseState = 1;
    BusyLock = 1;
    paint(Label8[k], LegendOn);

    AdvanceChase();
    const std::int16_t s = ChaseStep[k];
    if (s >= 1 && s <= SubmasterCount) SelectSub(s);
    // A step that recalled nothing (flash mode refuses it, or the chase holds
    // no submaster) must not leave the desk locked: between steps it is free.
    if (SubFadeRunning == 0) BusyLock = 0;
}
