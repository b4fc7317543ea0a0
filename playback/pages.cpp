// Page keys. The 24 submaster keys and faders always address one page of
// the show memory; a page key chooses it. Changing the page drops the
// submaster that was on without touching the stage: the look last recalled
// stays, and the faders of the new page act on nothing until a key recalls.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"

namespace {

bool isPage(std::int16_t page) {
    return page >= 1 && page <= PageCount;
}

// Lights page key Index, darkens the others and shows the number.
void showPage(Lumivor& w, std::int16_t Index) {
    for (int i = 1; i <= PageCount; ++i)
        if (i != Index) w.PageBtn[i]->setPicture(LampOff);
    w.Label6->setCaption(QString::number(Index));
}

} // namespace

void Lumivor::PageBtn_Click(std::int16_t Index) {
    if (!isPage(Index)) return;
    if (BusyLock == 1 || XfadeRunning == 1 || ChaseState == 1 || SinglePresetMode == 0) return;
    // While a chase is being defined the click names its begin or end page instead.
    if (ChaseState == 3 || ChaseState == 2) {
        ChasePickPage(Index);
        return;
    }

    PageBtn[Index]->setPicture(LampOn);
    // The look on stage stays; only the key of the old page's submaster goes dark.
    if (ActiveSubM >= 0 && ActiveSubM <= SubmasterCount) {
        SubOn[ActiveSubM] = 0;
        if (ActiveSubM != 0) SubMCmd[ActiveSubM]->setPicture(LampOff);
    }
    ActivePage = Index;
    ReturnPage = Index;
    showPage(*this, Index);
}

void Lumivor::SelectPage(std::int16_t Index) {
    // A chase entering another page: only the page changes, no guard applies.
    if (!isPage(Index)) return;
    PageBtn[Index]->setPicture(LampOn);
    ActivePage = Index;
    showPage(*this, Index);
}
