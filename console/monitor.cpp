// The DMX monitor (64 cells coloured by each channel's output level), the
// value readout with its two percent rules, the readout clearer, and the view
// menus that choose the monitor's colours and the readout scale.

#include "console/legend.h"
#include "console/lumivor.h"
#include "platform/hirestimer.h"

#include <QAction>

#include <algorithm>
#include <cmath>

namespace {

// Monitor colour schemes, as the settings file stores them.
constexpr std::int16_t Orange = 1, Red = 2, Green = 3, Blue = 4, Yellow = 5;

// Fader readouts: the nearest whole percent (no level falls on a half).
std::int32_t faderPercent(std::int32_t level) {
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(level) * 100.0 / 255.0));
}

// Monitor cells: the percent rounded down, then one more for 1..99, so a cell
// reads "81" where a fader at the same level reads "80".
std::int32_t cellPercent(std::int32_t level) {
    std::int32_t q = level * 100 / 255;
    if (q >= 1 && q <= 99) q += 1;
    return q;
}

void check(QAction* chosen, std::initializer_list<QAction*> items) {
    for (QAction* item : items)
        if (item) item->setChecked(item == chosen);
}

} // namespace

void Lumivor::ShowLevelReadout(std::int32_t Level, const QString& Tag) {
    // Any scale but raw reads as percent.
    ReadoutValue = Grad == 2 ? Level : faderPercent(Level);
    Label4[0]->setCaption(QString::number(ReadoutValue));
    Label2[43]->setCaption(Tag);
}

void Lumivor::HiResTimer16_Timer() {
    // Cells whose colour did not change are not repainted (Legend ignores an equal
    // colour), so an idle console costs 64 comparisons per tick.
    const std::int16_t scheme = MonitorColour;
    if (scheme < Orange || scheme > Yellow) return; // unknown scheme: the cells stay as they are
    for (int c = 1; c <= ChannelCount; ++c) {
        const int l = OutputLevels[c];
        const int h = static_cast<int>(std::nearbyint(l / 2.0));
        QRgb colour = 0;
        switch (scheme) {
        case Orange:
            colour = qRgb(l, h, 0);
            break;
        case Red:
            colour = qRgb(l, 0, 0);
            break;
        case Green:
            colour = qRgb(0, l, 0);
            break;
        case Blue:
            colour = qRgb(0, h, l);
            break;
        case Yellow:
            colour = qRgb(l, l, 0);
            break;
        }
        DMXValue[c]->setBackColor(QColor(colour));
    }
    monitorShown_.valid = true;
    monitorShown_.scheme = scheme;
    std::copy_n(OutputLevels.begin() + 1, ChannelCount, monitorShown_.levels.begin());
}

bool Lumivor::MonitorUpToDate() const {
    const std::int16_t scheme = MonitorColour;
    if (scheme < Orange || scheme > Yellow) return true;
    // The console reset paints the cells black while it sets every level to 0,
    // which is what a tick would paint, so only the monitor's own ticks count.
    return monitorShown_.valid && monitorShown_.scheme == scheme &&
           std::equal(monitorShown_.levels.begin(), monitorShown_.levels.end(), OutputLevels.begin() + 1);
}

void Lumivor::DMXValue_MouseDown(std::int16_t Index, std::int16_t, std::int16_t, float, float) {
    if (Index < 1 || Index > ChannelCount) return;
    Label2[43]->setCaption(QString::number(Index));
    const std::int32_t level = OutputLevels[Index];
    Label4[0]->setCaption(QString::number(Grad == 2 ? level : cellPercent(level)));
}

void Lumivor::DMXValue_MouseUp(std::int16_t, std::int16_t, std::int16_t, float, float) {
    Label2[43]->setCaption(QString());
    Label4[0]->setCaption(QString());
}

void Lumivor::HiResTimer12_Timer() {
    Label2[43]->setCaption(QString());
    // The seconds of a running timed fade stay in view.
    if (!HiResTimer3->isEnabled()) Label4[0]->setCaption(QString());
}

void Lumivor::OrangeMon_Click() {
    MonitorColour = Orange;
    check(OrangeMon, {BlueMon, GreenMon, OrangeMon, RedMon, YellowMon});
    WriteFile();
}

void Lumivor::RedMon_Click() {
    MonitorColour = Red;
    check(RedMon, {BlueMon, GreenMon, OrangeMon, RedMon, YellowMon});
    WriteFile();
}

void Lumivor::GreenMon_Click() {
    MonitorColour = Green;
    check(GreenMon, {BlueMon, GreenMon, OrangeMon, RedMon, YellowMon});
    WriteFile();
}

void Lumivor::BlueMon_Click() {
    MonitorColour = Blue;
    check(BlueMon, {BlueMon, GreenMon, OrangeMon, RedMon, YellowMon});
    WriteFile();
}

void Lumivor::YellowMon_Click() {
    MonitorColour = Yellow;
    check(YellowMon, {BlueMon, GreenMon, OrangeMon, RedMon, YellowMon});
    WriteFile();
}

void Lumivor::Valori100_Click() {
    Grad = 1;
    check(Valori100, {Valori100, Valori255});
    WriteFile();
}

void Lumivor::Valori255_Click() {
    Grad = 2;
    check(Valori255, {Valori100, Valori255});
    WriteFile();
}
