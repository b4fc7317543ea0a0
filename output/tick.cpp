// The output tick: every period of HiResTimer20 the output buffer leaves
// through the selected interface, as it stands at that moment.

#include "console/lumivor.h"
#include "output/ferrant.h"
#include "output/opendmx.h"
#include "output/prod2xx.h"
#include "platform/k8062.h"
#include "platform/messagebox.h"

#include <array>
#include <memory>

namespace {

// The Ferrant library takes a whole universe: buffer elements 1..257, then zeros.
constexpr std::int32_t FerrantCommandOutput = 4;
constexpr std::int32_t FerrantFrameSize = 512;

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
    // A message box shown by a driver runs the message loop; a tick that comes
    // then must not send through a driver that is in the middle of its call.
    if (OutputTickBusy || !InterfaceChosen) return;
    TickGuard guard(OutputTickBusy);

    switch (Scelta) {
    case SceltaFerrant: {
        std::array<std::uint8_t, FerrantFrameSize> frame{};
        for (int i = 1; i <= OutputSlots; ++i)
            frame[std::size_t(i - 1)] = OutputLevels[std::size_t(i)];
        output::FerrantLibrary& library = output::ferrantLibrary();
        if (!library.command(FerrantCommandOutput, FerrantFrameSize, frame.data())) {
            platform::MsgBox(library.error());
            Nessuna_Click();
        }
        break;
    }
    case SceltaDravik:
        LptFrame(DravikFrameBytes);
        break;
    case SceltaOpenDmx:
        OpenDmxLoadFrame(OutputLevels);
        SendOpenDmxFrame();
        break;
    case SceltaVelleman:
        for (std::int32_t c = 1; c <= ChannelCount; ++c)
            platform::SetData(c, OutputLevels[std::size_t(c)]);
        break;
    case SceltaManolator:
        LptFrame(ManolatorFrameBytes);
        break;
    case SceltaPro:
        if (ProVariant == ProVcp) sendDMXpro();
        if (ProVariant == ProD2xx && Selected_Device >= 0 && Selected_Device <= ProDriverSlots) {
            auto& driver = ProDrivers[std::size_t(Selected_Device)];
            if (!driver) driver = std::make_shared<DMXUSBPRO_Driver>();
            driver->Set_DMX_OUT(OutputLevels);
        }
        break;
    default:
        break;
    }
}
