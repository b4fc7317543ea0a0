// The chase rate fader.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "playback/chaseinterval.h"

void Lumivor::Rate_Scroll() {
    if (ChaseState == 0 || AudioGo == 1) return;
    const int r = Rate->Value();
    if (ChaseNumb >= 1 && ChaseNumb <= ChaseCount) ChaseRate[ChaseNumb] = static_cast<std::int16_t>(r);
    CurrentChaseRate = static_cast<std::int16_t>(r);
    ChaseTimer->setInterval(chaseInterval(r));
    ReadoutValue = r;
    Label4[0]->setCaption(QString::number(r));
    Label2[9]->setForeColor(CurrentChaseRate > 1 ? QColor(255, 128, 0) : QColor(LegendOff));
    WriteChaseFile();
}
