// The output tick: every period of HiResTimer20 the output buffer leaves
// through the selected interface, with the levels of one moment.

#include "console/lumivor.h"
#include "output/devicelock.h"
#include "output/ferrant.h"
#include "output/opendmx.h"
#include "output/outputthread.h"
#include "output/prod2xx.h"
#include "platform/ftd2xx.h"
#include "platform/k8062.h"
#include "platform/messagebox.h"

#include <array>
#include <chrono>
#include <memory>

namespace {

// The Ferrant library takes a whole universe: buffer elements 1..257, then zeros.
constexpr std::int32_t FerrantCommandOutput = 4;
constexpr std::int32_t FerrantFrameSize = 512;

// What a chip that stops taking data may cost a frame, all its writes
// together: well within the default periods (40 to 70 ms).
constexpr std::chrono::milliseconds FrameWriteBudget{30};

constexpr std::int16_t DravikFrameBytes = 65;
constexpr std::int16_t ManolatorFrameBytes = OutputSlots;

// Clears the busy flag however the tick ends.
class TickGuard {
public:
    explicit TickGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~TickGuard() { busy_ = false; }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;

private:
    bool& busy_;
};

} // namespace

void Lumivor::HiResTimer20_Timer() {
    // An opening or closing in progress ends first; then the console as it
    // stood at its latest moment, which is at least as new as the devices.
    output::DeviceLock::Hold devices;
    const output::Snapshot now = Output->snapshot();
    // A message box shown by a driver runs the message loop; a tick that comes
    // then must not send through a driver that is in the middle of its call.
    // A tick that was due before the output stopped sends nothing.
    if (OutputTickBusy || !now.InterfaceChosen || !now.TickOn) return;
    TickGuard guard(OutputTickBusy);
    const platform::ftdi::WriteBudget budget(FrameWriteBudget);

    switch (now.Scelta) {
    case SceltaFerrant: {
        if (FerrantUnbound) break;
        std::array<std::uint8_t, FerrantFrameSize> frame{};
        for (int i = 1; i <= OutputSlots; ++i)
            frame[std::size_t(i - 1)] = now.OutputLevels[std::size_t(i)];
        output::FerrantLibrary& library = output::ferrantLibrary();
        if (!library.command(FerrantCommandOutput, FerrantFrameSize, frame.data())) {
            FerrantUnbound = true;
            platform::MsgBox(library.error());
            Output->onUiThread([this] {
                // Unless the operator has chosen another interface meanwhile.
                if (Scelta == SceltaFerrant) Nessuna_Click();
            });
        }
        break;
    }
    case SceltaDravik:
        LptFrame(DravikFrameBytes, now);
        break;
    case SceltaOpenDmx:
        OpenDmxLoadFrame(now.OutputLevels);
        SendOpenDmxFrame();
        break;
    case SceltaVelleman: {
        // Nothing to a widget that was stopped (a reset or a selection in progress).
        if (!platform::k8062::backend().started()) break;
        // The 64 levels reach the widget together, never half of them in a frame.
        const platform::k8062::FrameUpdate frame;
        for (std::int32_t c = 1; c <= ChannelCount; ++c)
            platform::SetData(c, now.OutputLevels[std::size_t(c)]);
        break;
    }
    case SceltaManolator:
        LptFrame(ManolatorFrameBytes, now);
        break;
    case SceltaPro:
        if (now.ProVariant == ProVcp) sendDMXpro(now);
        if (now.ProVariant == ProD2xx && now.Selected_Device >= 0 && now.Selected_Device <= ProDriverSlots) {
            auto& driver = ProDrivers[std::size_t(now.Selected_Device)];
            if (!driver) driver = std::make_shared<DMXUSBPRO_Driver>();
            driver->Set_DMX_OUT(now.OutputLevels);
        }
        break;
    default:
        break;
    }
}
