#pragma once

// The desk's invariants, shared by the random sessions and the yield sweep.
// Some hold at every moment a handler can yield (checkAlways), the others
// once no handler runs. A few are judged from what happened since the
// operator's last top-level action: which channels' preset levels it may
// have changed (permit), which levels a flash release put back (excuse), and
// which channels were driven or linked meanwhile (observe, called at every
// yield). Each broken invariant is reported once per check through the
// callback, with a kind that is the same text for every run.

#include "console/state.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

class Lumivor;

namespace stress {

// The channel of bank fader i of a row as its handler computes it now.
int bankChannel(const Lumivor& w, bool rowB, int i);
// The channel of channel key k (1..32) in two-preset mode, where both rows show the same 16.
int twoPresetChannel(const Lumivor& w, int k);

class Invariants {
public:
    using Report = std::function<void(const std::string& kind, const std::string& detail)>;

    Invariants(Lumivor& w, Report report);

    // Before a top-level action: its preset changes are judged against the desk now.
    void beginAction();
    // The action may change channel c's preset levels (a fader that shows it), or all of them.
    void permit(int channel);
    void permitAll() { allPermitted_ = true; }
    // A flash release is about to put back the levels key k's press saved.
    void excuseRelease(int key);
    // Held submaster keys flash the output past the level engine.
    void setSubmasterKeysHeld(bool held) { subKeysHeld_ = held; }

    // At every yield and around every action.
    void observe();
    void watchFade();
    void checkAlways();
    // Once no handler runs; checkFaders and checkKeys after one synchroniser tick.
    void checkAtRest();
    void checkLevels();
    void checkPresetsKept();
    void checkFaders();
    void checkKeys();

private:
    void fail(const std::string& kind, const std::string& detail) { report_(kind, detail); }

    Lumivor& w;
    Report report_;
    bool subKeysHeld_ = false;
    std::bitset<ChannelCount + 1> permitted_;
    bool allPermitted_ = false;
    Array1<std::int16_t, ChannelCount> presetA_{}, presetB_{};
    std::bitset<ChannelCount + 1> excused_; // what a flash release put back (see checkLevels)
    // For a channel linked or on the joystick, its submaster side then; -1 none (see checkLevels).
    Array1<std::int32_t, ChannelCount> staleSide_;
    // Channels driven since their fader of row A (B) last showed the preset.
    std::array<std::bitset<ChannelCount + 1>, 2> parked_;

    // The submaster fade being watched.
    bool watching_ = false;
    std::int32_t watchStep_ = 0, watchLive_ = 0;
    std::uint64_t watchGeneration_ = 0;
    Array1<std::int32_t, ChannelCount> sideA_{}, sideB_{};
    std::bitset<ChannelCount + 1> watched_;
};

} // namespace stress
