// Page keys.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"

void Lumivor::PageBtn_Click(std::int16_t Index) {
    if (Index < 1 || Index > PageCount) return;
    if (BusyLock == 1 || XfadeRunning == 1 || ChaseState == 1 || SinglePresetMode == 0) return;
    // While a chase is being defined the click names its begin or end page instead.
    if (ChaseState == 3 || ChaseState == 2) return;

    PageBtn[Index]->setPicture(LampOn);
    // The look on stage stays; only the key of the old page's submaster goes dark.
    if (ActiveSubM >= 0 && ActiveSubM <= SubmasterCount) {
        SubOn[ActiveSubM] = 0;
        if (ActiveSubM != 0) SubMCmd[ActiveSubM]->setPicture(LampOff);
    }
    ActivePage = Index;
    ReturnPage = Index;
    for (int i = 1; i <= PageCount; ++i)
        if (i != Index) PageBtn[i]->setPicture(LampOff);
    Label6->setCaption(QString::number(Index));
}
