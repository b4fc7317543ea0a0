// The refresh fader Scroller1 and its -1/+1 keys: the output tick's period,
// 1..100 ms, while an interface is selected.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"

#include <algorithm>

namespace {

constexpr int ShortestPeriod = 1;
constexpr int LongestPeriod = 100;

} // namespace

void Lumivor::Scroller1_Scroll() {
    // Before the first interface handler (the fader raises this while it is
    // created) and while no interface is selected, the period stays as it is.
    if (!InterfaceChosen || Scelta == SceltaNone) return;
    OutputInterval = Scroller1->Value();
    HiResTimer20->setInterval(OutputInterval);
    Label4[0]->setCaption(QString::number(OutputInterval));
}

void Lumivor::SSCommand7_Click() {
    if (Scelta == SceltaNone) return;
    OutputInterval = std::int16_t(std::clamp(OutputInterval - 1, ShortestPeriod, LongestPeriod));
    Scroller1->letValue(OutputInterval);
}

void Lumivor::SSCommand8_Click() {
    if (Scelta == SceltaNone) return;
    OutputInterval = std::int16_t(std::clamp(OutputInterval + 1, ShortestPeriod, LongestPeriod));
    Scroller1->letValue(OutputInterval);
}
