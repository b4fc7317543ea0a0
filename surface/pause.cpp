// The pause key: a toggle that holds every timed fade (the submaster fade and
// the timed A/B crossfade) where it stands. The step timers and the seconds
// counter keep firing but count nothing while it holds; the fade loops keep
// recomputing, and the desk stays locked.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"

void Lumivor::PauseBtn_MouseDown(std::int16_t Button, std::int16_t, float, float) {
    if (Button != PictureKey::LeftButton) return;
    // A chase steps by its own timer; it cannot be held here. A pause set before the
    // chase started is still released, or the chase's fades would wait for ever.
    if (ChaseState == 1 && FadesPaused == 0) return;
    if (FadesPaused == 0) {
        FadesPaused = 1;
        PauseBtn->setPicture(LampOn);
        Label2[56]->setForeColor(QColor(LegendLocked));
    } else if (FadesPaused == 1) {
        FadesPaused = 0;
        PauseBtn->setPicture(LampOff);
        Label2[56]->setForeColor(QColor(LegendOff));
    }
}

void Lumivor::PauseBtn_MouseUp(std::int16_t, std::int16_t, float, float) {}
