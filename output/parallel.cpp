// The two parallel-port interfaces: the frame that clocks the channel bytes
// into them, the choice of the port address and the timing window.

#include "console/lumivor.h"
#include "output/devicelock.h"
#include "output/outputthread.h"
#include "output/timingwindow.h"
#include "platform/out32.h"

#include <QAction>

#include <algorithm>

namespace {

// The port addresses of the "&LPT" choices 1, 2 and 3.
constexpr std::int16_t LptAddresses[] = {0x278, 0x378, 0x3BC};
// Control register offset; its bit 0 drives the strobe line.
constexpr std::int16_t ControlRegister = 2;
constexpr std::int16_t StrobeLow = 0;
constexpr std::int16_t StrobeHigh = 1;
// The range of the timing counts.
constexpr int FewestCounts = 1;
constexpr int MostCounts = 900;

bool isLptAddress(std::int16_t address) {
    return std::find(std::begin(LptAddresses), std::end(LptAddresses), address) != std::end(LptAddresses);
}

void chooseLpt(Lumivor& w, std::uint8_t k) {
    w.LptBase = LptAddresses[k - 1];
    QAction* const dravik[] = {w.Par1, w.Par2, w.Par3};
    QAction* const manolator[] = {w.Par1B, w.Par2B, w.Par3B};
    for (int i = 1; i <= 3; ++i) {
        dravik[i - 1]->setChecked(i == k);
        manolator[i - 1]->setChecked(i == k);
    }
    w.LptNumber = k;
    w.WriteFile();
}

} // namespace

void Lumivor::LptFrame(std::int16_t N) {
    output::DeviceLock::Hold port;
    LptFrame(N, Output->snapshot());
}

void Lumivor::LptFrame(std::int16_t N, const output::Snapshot& at) {
    // Only a chosen port is ever written: an address that came from anywhere
    // else could be another device's register.
    if (at.LptNumber < 1 || at.LptNumber > 3 || !isLptAddress(at.LptBase)) return;
    const std::int16_t data = at.LptBase;
    const std::int16_t control = std::int16_t(at.LptBase + ControlRegister);
    // Counts from outside their range (a hand-edited settings file) would stall the output.
    const int dataWait = std::clamp<int>(at.Primo, FewestCounts, MostCounts);
    const int strobeWait = std::clamp<int>(at.Secondo, FewestCounts, MostCounts);
    const int last = std::min<int>(N, OutputSlots);
    for (int i = 1; i <= last; ++i) {
        platform::Out32(data, at.OutputLevels[std::size_t(i)]);
        platform::portWait(dataWait);
        platform::Out32(control, StrobeLow);
        platform::portWait(strobeWait);
        platform::Out32(control, StrobeHigh);
        platform::portWait(strobeWait);
    }
    platform::Out32(control, StrobeHigh);
}

void Lumivor::Par1_Click() {
    chooseLpt(*this, 1);
}
void Lumivor::Par2_Click() {
    chooseLpt(*this, 2);
}
void Lumivor::Par3_Click() {
    chooseLpt(*this, 3);
}
void Lumivor::Par1B_Click() {
    chooseLpt(*this, 1);
}
void Lumivor::Par2B_Click() {
    chooseLpt(*this, 2);
}
void Lumivor::Par3B_Click() {
    chooseLpt(*this, 3);
}

void Lumivor::Ritardi1_Click() {
    RitardiPar::showFor(*this);
}
void Lumivor::Ritardi2_Click() {
    RitardiPar::showFor(*this);
}
