// Stepping of a running chase: the chase timer's tick and the step rule that
// the music chase shares.

#include "console/lumivor.h"
#include "console/picturekey.h"

namespace {

bool isChase(int n) {
    return n >= 1 && n <= ChaseCount;
}

bool isPage(int p) {
    return p >= 1 && p <= PageCount;
}

} // namespace

void Lumivor::AdvanceChase() {
    const std::int16_t n = ChaseNumb;
    if (!isChase(n)) return;
    std::int16_t p = AdvancePage;
    std::int16_t s = ChaseStep[n];
    // After a console reset the stepping stands on page 0 until it crosses into page 1.
    if (p < ChaseEndPage[n]) {
        if (s < 25) ++s;
        if (s == 25) {
            s = 1;
            ++p;
            AdvancePage = p;
            ChaseStep[n] = s;
            if (isPage(p)) SelectPage(p);
            return;
        }
    } else if (p == ChaseEndPage[n]) {
        if (s < ChaseEndSub[n] + 1) ++s;
        if (s == ChaseEndSub[n] + 1) {
            s = ChaseBeginSub[n];
            p = ChaseBeginPage[n];
            AdvancePage = p;
            ChaseStep[n] = s;
            if (isPage(p)) SelectPage(p);
            return;
        }
    }
    AdvancePage = p;
    ChaseStep[n] = s;
}

void Lumivor::ChaseTimer_Timer() {
    if (AudioOn != 0 || ChaseState != 1) return;
    // The next step waits until the recall of the previous one has ended.
    if (SubFadeRunning == 1) return;
    const std::int16_t n = ChaseNumb;
    if (!isChase(n)) return;

    const auto stepAndBlink = [this, n] {
        AdvanceChase();
        if (ChaseBlink == 0) {
            ChaseBtn[n]->setPicture(FrameRun);
            ChaseBlink = 1;
        } else {
            ChaseBtn[n]->setPicture(FrameOn);
            ChaseBlink = 0;
        }
    };
    stepAndBlink();
    // A start that would first land on the submaster already selected steps over it.
    if (ChaseSkipFirst == 1 && ActiveSubM == ChaseStep[n] && ActivePage == AdvancePage) {
        ChaseSkipFirst = 0;
        stepAndBlink();
    }
    // A chase that stands still may hold step 0 (or a value from the chase
    // file): nothing outside 1..24 is recalled.
    const std::int16_t s = ChaseStep[n];
    if (s >= 1 && s <= SubmasterCount) SelectSub(s);
}
