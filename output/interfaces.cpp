// The "&Setup" menu: one output interface at a time. Every handler closes what
// the current interface holds open, opens its own, starts the output tick at
// the interface's period and records the choice in the settings file. Each
// holds the device lock throughout, so no frame meets a device half opened or
// half closed; a frame can come only where a handler lets the message loop run.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "output/devicelock.h"
#include "output/opendmx.h"
#include "output/procodec.h"
#include "output/prod2xx.h"
#include "platform/hirestimer.h"
#include "platform/k8062.h"
#include "platform/messagebox.h"

#include <QColor>
#include <QString>

#include <memory>

namespace {

// Legend captions, as the interface legend shows them.
const QString FerrantCaption = QStringLiteral("Ferrant USB");
const QString DravikCaption = QStringLiteral("Dravik 64 Ch.");
const QString OpenDmxCaption = QStringLiteral("Enttec Open Dmx Usb");
const QString VellemanCaption = QStringLiteral("Velleman K8062");
const QString ManolatorCaption = QStringLiteral("Manolator 256 Ch.");
const QString ProVcpCaption = QStringLiteral("Enttec Dmx Usb Pro (VCP)");
const QString ProD2xxCaption = QStringLiteral("Enttec Dmx Usb Pro (D2XX)");
const QString NoneCaption = QStringLiteral("none");

const QString ProOkText = QStringLiteral("Enttec USB DMX Pro ok!");
const QString OpenFailedText = QStringLiteral("Open failed!");

// Tick periods in milliseconds.
constexpr int FerrantPeriod = 60;
constexpr int DravikPeriod = 70;
constexpr int OpenDmxPeriod = 50;
constexpr int VellemanPeriod = 40;
constexpr int ManolatorPeriod = 70;
constexpr int ProPeriod = 40;

const QColor SelectedColour(255, 127, 0);
const QColor NoneColour(255, 0, 0);

// The close operation a handler leaves out: its own interface's.
enum class Keep { Nothing, OpenDmx, Velleman, ProVcp, ProD2xx };

// The D2XX driver the tick uses, created on first use; nothing for a slot outside 0..16.
DMXUSBPRO_Driver* proDriver(Lumivor& w, std::int32_t slot, bool create) {
    if (slot < 0 || slot > ProDriverSlots) return nullptr;
    auto& driver = w.ProDrivers[std::size_t(slot)];
    if (!driver && create) driver = std::make_shared<DMXUSBPRO_Driver>();
    return driver.get();
}

void closeProD2xx(Lumivor& w) {
    DMXUSBPRO_Driver* driver = proDriver(w, w.Selected_Device, false);
    if (driver && driver->IsOpen()) driver->Done();
}

// Closes what the current interface holds open. The Ferrant library keeps its
// device until the process ends and the parallel port holds nothing open.
void closeCurrent(Lumivor& w, Keep keep) {
    switch (w.Scelta) {
    case SceltaOpenDmx:
        if (keep != Keep::OpenDmx) OpenDmxClose();
        break;
    case SceltaVelleman:
        if (keep != Keep::Velleman) platform::StopDevice();
        break;
    case SceltaPro:
        if (w.ProVariant == ProVcp && keep != Keep::ProVcp) w.closePro();
        if (w.ProVariant == ProD2xx && keep != Keep::ProD2xx) closeProD2xx(w);
        break;
    default:
        break;
    }
}

// The steps that end every successful selection, numbered as they run by
// default: 1 tick period, 2 tick on, 3 readout, 4 refresh fader (which runs
// its handler), 5 legend, 6 settings file. Some interfaces show the fader
// before the readout, and some run only a part of the steps.
struct Start {
    int period;
    const QString& caption;
    int first = 1;
    int last = 6;
    bool faderFirst = false;
};

void startOutput(Lumivor& w, const Start& s) {
    const auto readout = [&] { w.Label4[0]->setCaption(QString::number(s.period)); };
    const auto fader = [&] { w.Scroller1->letValue(s.period); };
    for (int step = s.first; step <= s.last; ++step) {
        switch (step) {
        case 1:
            w.HiResTimer20->setInterval(s.period);
            break;
        case 2:
            w.HiResTimer20->setEnabled(true);
            break;
        case 3:
            if (s.faderFirst)
                fader();
            else
                readout();
            break;
        case 4:
            if (s.faderFirst)
                readout();
            else
                fader();
            break;
        case 5:
            w.Label2[54]->setForeColor(SelectedColour);
            w.Label2[54]->setCaption(s.caption);
            break;
        case 6:
            w.WriteFile();
            break;
        }
    }
}

} // namespace

void Lumivor::Nessuna_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    closeCurrent(*this, Keep::Nothing);
    Scelta = SceltaNone;
    HiResTimer20->setEnabled(false);
    Label2[54]->setForeColor(NoneColour);
    Label2[54]->setCaption(NoneCaption);
    label9->setBackColor(Qt::black);
    WriteFile();
}

void Lumivor::Ferrant_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    FerrantUnbound = false;
    closeCurrent(*this, Keep::Nothing);
    Scelta = SceltaFerrant;
    startOutput(*this, {FerrantPeriod, FerrantCaption});
}

void Lumivor::Dravik_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    closeCurrent(*this, Keep::Nothing);
    Scelta = SceltaDravik;
    startOutput(*this, {.period = DravikPeriod, .caption = DravikCaption, .faderFirst = true});
}

void Lumivor::ManTessik_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    closeCurrent(*this, Keep::Nothing);
    Scelta = SceltaManolator;
    startOutput(*this, {.period = ManolatorPeriod, .caption = ManolatorCaption, .faderFirst = true});
}

void Lumivor::Velleman_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    // Chosen again while running: started again without a stop between.
    closeCurrent(*this, Keep::Velleman);
    Scelta = SceltaVelleman;
    platform::StartDevice();
    platform::SetChannelCount(ChannelCount);
    startOutput(*this, {VellemanPeriod, VellemanCaption});
}

void Lumivor::USB_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    // Already the interface: the cable stays open as it is.
    if (Label2[54]->Caption() == OpenDmxCaption) return;
    closeCurrent(*this, Keep::OpenDmx);
    Scelta = SceltaOpenDmx;
    HiResTimer20->setInterval(OpenDmxPeriod);
    OpenDmxOpen();
    OpenDmxStartCode = 0;
    if (!OpenDmxIsOpen) {
        Nessuna_Click();
        return;
    }
    startOutput(*this, {.period = OpenDmxPeriod, .caption = OpenDmxCaption, .first = 2});
}

void Lumivor::USB2_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    if (Scelta == SceltaPro && ProVariant == ProVcp) closePro();
    ProVariant = ProD2xx;
    if (Scelta == SceltaVelleman) platform::StopDevice();
    if (Scelta == SceltaOpenDmx) OpenDmxClose();

    // Device 0, output label 6, the port not left open unchecked.
    DMXUSBPRO_Driver* first = proDriver(*this, 0, true);
    first->InitPro(0, pro::LABEL_DMX_OUT, false);
    if (first->IsOpen()) Selected_Device = 0;

    DMXUSBPRO_Driver* selected = proDriver(*this, Selected_Device, true);
    if (selected && selected->IsOpen()) {
        Scelta = SceltaPro;
        startOutput(*this, {.period = ProPeriod, .caption = ProD2xxCaption, .last = 5});
        platform::MsgBox(ProOkText);
        WriteFile();
    } else {
        platform::MsgBox(OpenFailedText);
        Nessuna_Click();
    }
}

void Lumivor::Entteccs_Click() {
    output::DeviceLock::Hold devices;
    InterfaceChosen = true;
    if (Scelta == SceltaPro && ProVariant == ProD2xx) closeProD2xx(*this);
    // Chosen again while it runs: the port is closed first, so the search can
    // probe every port, this one included.
    if (Scelta == SceltaPro && ProVariant == ProVcp) closePro();
    ProVariant = ProVcp;
    if (Scelta == SceltaVelleman) platform::StopDevice();
    if (Scelta == SceltaOpenDmx) OpenDmxClose();

    SearchPorts2();
    InitPro();
    if (ProPortFound != 1) {
        Nessuna_Click();
        return;
    }
    startOutput(*this, {.period = ProPeriod, .caption = ProVcpCaption, .last = 5});
    Scelta = SceltaPro;
    // The refresh fader's handler ignored the period while no interface was
    // selected; the keys step from the period in force.
    OutputInterval = std::int16_t(ProPeriod);
    WriteFile();
}
