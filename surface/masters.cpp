// Grand master, submaster master, bank masters and flash master.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "surface/crossfade.h"
#include "surface/fadelock.h"

namespace {

// Refuses while the faders are locked, the desk is busy, or a chase runs with a fade time above
// zero; a chase with fade time 0 still lets the bank masters act.
bool masterInputRefused(const ConsoleState& s) {
    return s.FaderLock == 1 || s.BusyLock == 1 || (s.ChaseState == 1 && s.FadeTime > 0);
}

// Stores the raw submaster master position, not its inverted level, in the slot just past the last
// submaster, and only when no chase runs or the chase runs with fade time 0.
void recordSubMasterPosition(Lumivor& w) {
    if (w.ChaseState == 0 || (w.ChaseState == 1 && w.FadeTime == 0))
        w.SubPositions[SubmasterCount + 1] = static_cast<std::int16_t>(w.RegMaster->Value());
}

void paintLetter(Legend* letter, std::int32_t a, std::int32_t b, std::int32_t c) {
    letter->setForeColor(QColor(LevelColour(a, b, c)));
}

} // namespace

void Lumivor::Master_Scroll() {
    // A timed fade owns the output, and blackout holds the level: both wait.
    if (TimedFadeRunning(*this) || Blackout != 0) return;
    // Faders read inverted: a position of 55 gives level 200, and the top position, 0, gives full.
    GrandMaster = 255 - Master->Value();
    MasterHold = GrandMaster;
    ShowLevelReadout(GrandMaster, QStringLiteral("GND"));
    if (SinglePresetMode == 0) {
        paintLetter(Label2[36], BankALevel, GrandMaster, MasterALevel);
        paintLetter(Label2[35], GrandMaster, BankBLevel, MasterBLevel);
    }
    // Every channel is mixed again, since the grand master scales the whole output.
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        MixPresets(c);
    // The submaster master level is refreshed too; the active submaster is recomputed with its
    // readout muted, so the display keeps the grand master reading.
    SubMasterLevel = 255 - RegMaster->Value();
    recordSubMasterPosition(*this);
    if (ActiveSubM > 0) {
        SubReadoutMute = 1;
        SubM_Scroll(ActiveSubM);
        SubReadoutMute = 0;
    }
    if (SinglePresetMode == 1) {
        paintLetter(Label2[36], GrandMaster, MemoryFadeA, MasterALevel);
        paintLetter(Label2[35], GrandMaster, MemoryFadeA, MasterALevel);
    }
}

void Lumivor::RegMaster_Scroll() {
    if (SubmasterMovesLocked(*this)) return;
    // In link mode the submaster master must stand at full, so moves are ignored there, as they
    // are in two-preset mode.
    if (SinglePresetMode == 0 || AssignSub == 1) return;
    SubMasterLevel = 255 - RegMaster->Value();
    recordSubMasterPosition(*this);
    if (ActiveSubM != 0) SubM_Scroll(ActiveSubM);
    ShowLevelReadout(SubMasterLevel, QStringLiteral("SUB"));
}

void Lumivor::MasterA_Scroll() {
    if (masterInputRefused(*this)) return;
    MasterALevel = static_cast<std::uint8_t>(255 - MasterA->Value());
    ShowLevelReadout(MasterALevel, QStringLiteral("A"));
    paintLetter(Label2[36], BankALevel, GrandMaster, MasterALevel);
    // In single-preset mode both letters show the A side, so both take the same colour.
    if (SinglePresetMode == 1) paintLetter(Label2[35], BankALevel, GrandMaster, MasterALevel);
    for (std::int16_t c = 1; c <= ChannelCount; ++c)
        MixPresets(c);
}

void Lumivor::MasterB_Scroll() {
    // In single-preset mode it is the link master: it acts only while the linked
    // submaster and the submaster master stand at full.
    if (SinglePresetMode == 1 && (ActiveSubM < 1 || ActiveSubM > SubmasterCount ||
                                  SubM[ActiveSubM]->Value() != 0 || RegMaster->Value() != 0))
        return;
    if (masterInputRefused(*this)) return;
    MasterBLevel = static_cast<std::uint8_t>(255 - MasterB->Value());
    // MasterBSilent lets a caller move this master without replacing the readout.
    if (MasterBSilent == 0)
        ShowLevelReadout(MasterBLevel, SinglePresetMode == 1 ? QStringLiteral("LNK") : QStringLiteral("B"));
    if (SinglePresetMode == 0) {
        paintLetter(Label2[35], GrandMaster, BankBLevel, MasterBLevel);
        for (std::int16_t c = 1; c <= ChannelCount; ++c)
            MixPresets(c);
    } else {
        // In link mode only the linked channels are mixed again from their edit values.
        for (std::int16_t c = 1; c <= ChannelCount; ++c)
            if (ChannelState[c] == ChannelLinked) MixEditChannel(c);
    }
}

void Lumivor::FlashMaster_Scroll() {
    // The flash level is only stored and shown; no channel is mixed here.
    FlashLevel = 255 - FlashMaster->Value();
    ShowLevelReadout(FlashLevel, QStringLiteral("FLS"));
}
