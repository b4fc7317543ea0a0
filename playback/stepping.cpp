// The next key, which steps to the following submaster (into the next page
// after submaster 24, and from page 24 back to page 1), and the memo-time
// key, with which every recall takes the fade time stored with its submaster.

#include "playback/stepping.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"

namespace {

// The next and memo-time keys refuse while the desk is locked, a chase runs or
// is being defined, and in programming and submaster flash modes.
bool steppingRefused(const Lumivor& w) {
    return w.BusyLock == 1 || w.ChaseState >= 1 || w.ProgramMode == 1 || w.SubFlashMode == 1;
}

} // namespace

void stepToNextSubmaster(Lumivor& w) {
    w.AdvanceSub = static_cast<std::int16_t>(w.ActiveSubM + 1);
    w.AdvancePage = w.ActivePage;
    if (w.AdvanceSub > SubmasterCount) {
        w.AdvanceSub = 1;
        w.AdvancePage = static_cast<std::int16_t>(w.ActivePage >= PageCount ? 1 : w.ActivePage + 1);
        w.PageBtn_Click(w.AdvancePage);
    }
    w.SubMCmd_Click(w.AdvanceSub);
}

void Lumivor::NextBtn_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (SinglePresetMode == 0) return;
    if (steppingRefused(*this)) {
        NextBtn->setPicture(FrameRefused);
        return;
    }
    NextPressed = 1;
    NextBtn->setPicture(FramePressed);
    // Red: the step will fade; orange: it cuts.
    Label2[47]->setForeColor(QColor(FadeTime != 0 ? LegendLocked : LegendOn));
    stepToNextSubmaster(*this);
}

void Lumivor::NextBtn_MouseUp(std::int16_t, std::int16_t, float, float) {
    if (SinglePresetMode == 0) return;
    NextPressed = 0;
    // Released during a timed recall the legend stays red until the recall ends.
    if (!steppingRefused(*this)) Label2[47]->setForeColor(QColor(LegendOff));
    NextBtn->setPicture(FrameOff);
}

void Lumivor::MemoTime_Click() {
    if (steppingRefused(*this) || SinglePresetMode == 0) return;
    if (SubTimer == 0) {
        // The stored time is written to the fader by the next recall, not now.
        SubTimer = 1;
        MemoTime->setPicture(LampOn);
        Label116->setForeColor(QColor(LegendOn));
    } else {
        SubTimer = 0;
        MemoTime->setPicture(LampOff);
        Label116->setForeColor(QColor(LegendOff));
        Tempor->letValue(0);
    }
}
