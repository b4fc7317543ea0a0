// The chase rate: its fader and the -1 and +1 keys under it.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "playback/chaseinterval.h"

#include <algorithm>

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

namespace {

void setRate(Lumivor& w, int rate) {
    w.CurrentChaseRate = static_cast<std::int16_t>(rate);
    if (w.ChaseNumb >= 1 && w.ChaseNumb <= ChaseCount) w.ChaseRate[w.ChaseNumb] = w.CurrentChaseRate;
    // The fader's own handler sets the interval, the readout and the legend, and writes the file.
    w.Rate->letValue(w.CurrentChaseRate);
    w.WriteChaseFile();
}

} // namespace

void Lumivor::SSCommand3_Click() {
    if (ChaseState == 0 || AudioGo == 1) return;
    setRate(*this, std::clamp(CurrentChaseRate - 1, 1, 255));
    if (CurrentChaseRate == 1) Label2[9]->setForeColor(QColor(LegendOff));
}

void Lumivor::SSCommand4_Click() {
    if (ChaseState == 0 || AudioGo == 1) return;
    setRate(*this, std::clamp(CurrentChaseRate + 1, 1, 255));
    if (CurrentChaseRate > 1) Label2[9]->setForeColor(QColor(255, 128, 0));
}
