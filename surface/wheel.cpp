// The mouse wheel over the faders: the fader under the pointer moves by the
// rotation, through its own Value, so its handler treats the move exactly as
// a drag. The faders are found by a fixed table of rectangles in twips of the
// main window, three rows of them; the crossfader zone holds the crossfader
// of the current mode.

#include "console/lumivor.h"
#include "fader/scroller.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t ZoneWidth = 345; // a zone spans x0..x0 + 345, both included

struct Row {
    std::int32_t top, bottom; // both included
};
constexpr Row BankARow{210, 2685};
constexpr Row BankBRow{3420, 5895};
constexpr Row SubmasterRow{6645, 9120};

constexpr std::int32_t MasterABLeft = 8595;
constexpr std::int32_t CrossfaderLeft = 9375;
constexpr std::int32_t RegMasterLeft = 13065;
constexpr std::int32_t FlashMasterLeft = 13845;
constexpr std::int32_t MasterLeft = 14625;

// Columns of the bank and submaster faders: two blocks of eight, then the
// submasters 17..24 beyond the masters A and B.
constexpr std::int32_t columnLeft(int k) {
    if (k <= 8) return 315 + 480 * (k - 1);
    if (k <= 16) return 4455 + 480 * (k - 9);
    return 8595 + 480 * (k - 17);
}

struct Zone {
    std::int32_t left;
    Scroller* fader;
};

bool within(std::int32_t v, std::int32_t first, std::int32_t last) {
    return v >= first && v <= last;
}

} // namespace

void Lumivor::WheelCatcher1_MouseWheel(std::int32_t, std::int32_t Rotation, std::int32_t X, std::int32_t Y,
                                       std::int32_t) {
    // The zones of the row under the pointer, left to right.
    std::vector<Zone> zones;
    if (within(Y, BankARow.top, BankARow.bottom)) {
        for (int k = 1; k <= 16; ++k)
            zones.push_back({columnLeft(k), BancoA[k]});
        zones.push_back({MasterABLeft, MasterA});
        // Any other mode value: the zone holds no fader.
        Scroller* crossfader = SinglePresetMode == 1   ? Transfer
                               : SinglePresetMode == 0 ? TransferNew
                                                       : nullptr;
        zones.push_back({CrossfaderLeft, crossfader});
    } else if (within(Y, BankBRow.top, BankBRow.bottom)) {
        for (int k = 1; k <= 16; ++k)
            zones.push_back({columnLeft(k), BancoB[k]});
        zones.push_back({MasterABLeft, MasterB});
    } else if (within(Y, SubmasterRow.top, SubmasterRow.bottom)) {
        for (int k = 1; k <= SubmasterCount; ++k)
            zones.push_back({columnLeft(k), SubM[k]});
        zones.push_back({RegMasterLeft, RegMaster});
        zones.push_back({FlashMasterLeft, FlashMaster});
        zones.push_back({MasterLeft, Master});
    }

    for (const Zone& zone : zones) {
        if (!within(X, zone.left, zone.left + ZoneWidth)) continue;
        if (!zone.fader) return;
        // Wide enough for any count the wheel may deliver.
        const std::int64_t n = std::int64_t(zone.fader->Value()) - Rotation;
        // A move past either end is dropped, not clamped.
        if (n >= 0 && n <= 255) zone.fader->letValue(static_cast<int>(n));
        return;
    }
}
