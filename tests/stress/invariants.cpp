#include "invariants.h"

#include "console/levelengine.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"

#include <sstream>
#include <utility>

namespace stress {

int bankChannel(const Lumivor& w, bool rowB, int i) {
    return static_cast<int>(w.ChannelOffset) + i + (w.SinglePresetMode == 1 && rowB ? 16 : 0);
}

int twoPresetChannel(const Lumivor& w, int k) {
    return static_cast<int>(w.ChannelOffset) + (k - 1) % 16 + 1;
}

Invariants::Invariants(Lumivor& console, Report report) : w(console), report_(std::move(report)) {
    staleSide_.fill(-1);
}

void Invariants::beginAction() {
    presetA_ = w.PresetA;
    presetB_ = w.PresetB;
    permitted_.reset();
    allPermitted_ = false;
}

void Invariants::permit(int channel) {
    if (channel >= 1 && channel <= ChannelCount) permitted_.set(static_cast<std::size_t>(channel));
}

void Invariants::excuseRelease(int key) {
    excused_ |= w.HeldFlashes[key].covered;
}

// Channels linked or driven now: see excused_ and parked_.
void Invariants::observe() {
    for (int c = 1; c <= ChannelCount; ++c) {
        const std::uint8_t state = w.ChannelState[c];
        // Link edits and the joystick leave a submaster side no recall or release updated.
        // So does a channel with a preset level of its own in single-preset mode:
        // a recall or release leaves its submaster side as it was.
        if (state == ChannelLinked || state == ChannelPan || state == ChannelTilt ||
            (state == ChannelFree && w.SinglePresetMode == 1 && w.PresetA[c] != 0))
            staleSide_[c] = w.MemoryA[c];
        if (state == ChannelOn || state == ChannelPan || state == ChannelTilt) {
            parked_[0].set(static_cast<std::size_t>(c));
            parked_[1].set(static_cast<std::size_t>(c));
        }
    }
}

#define EXPECT_DESK(condition, kind, detail)                                                                 \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::ostringstream d_;                                                                           \
            d_ << detail;                                                                                    \
            fail(kind, d_.str());                                                                            \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

// What holds at every moment a handler can yield.
void Invariants::checkAlways() {
    const auto inRange = [](auto v, long lo, long hi) { return v >= lo && v <= hi; };
    EXPECT_DESK(inRange(w.ActiveSubM, 0, SubmasterCount), "index out of range",
                "ActiveSubM " << w.ActiveSubM);
    EXPECT_DESK(inRange(w.ActivePage, 1, PageCount), "index out of range", "ActivePage " << w.ActivePage);
    EXPECT_DESK(inRange(w.ChaseNumb, 0, ChaseCount), "index out of range", "ChaseNumb " << w.ChaseNumb);
    EXPECT_DESK(inRange(w.ChannelGroup, 1, 4), "index out of range", "ChannelGroup " << w.ChannelGroup);
    EXPECT_DESK(w.SinglePresetMode == 0 || w.SinglePresetMode == 1, "index out of range",
                "SinglePresetMode " << w.SinglePresetMode);
    const long lastOffset = w.SinglePresetMode == 1 ? 32 : 48;
    EXPECT_DESK(
        inRange(w.ChannelOffset, 0, lastOffset) && w.ChannelOffset % (w.SinglePresetMode == 1 ? 32 : 16) == 0,
        "index out of range", "ChannelOffset " << w.ChannelOffset << " in mode " << w.SinglePresetMode);
    EXPECT_DESK(inRange(w.ChaseState, 0, 3), "index out of range", "ChaseState " << w.ChaseState);
    EXPECT_DESK(inRange(w.JoyPanChannel, 0, ChannelCount) && inRange(w.JoyTiltChannel, 0, ChannelCount),
                "index out of range", "joystick channels " << w.JoyPanChannel << ", " << w.JoyTiltChannel);
    EXPECT_DESK(inRange(w.FadeTime, 0, 900) && inRange(w.XfadeTime, 0, 900), "level out of range",
                "FadeTime " << w.FadeTime << ", XfadeTime " << w.XfadeTime);
    for (auto [name, v] : {std::pair{"GrandMaster", w.GrandMaster},
                           {"SubMasterLevel", w.SubMasterLevel},
                           {"FlashLevel", w.FlashLevel},
                           {"MemoryFadeA", w.MemoryFadeA},
                           {"MemoryFadeB", w.MemoryFadeB},
                           {"BankALevel", w.BankALevel},
                           {"BankBLevel", w.BankBLevel},
                           {"LiveMemory", w.LiveMemory}})
        EXPECT_DESK(inRange(v, 0, 255), "level out of range", name << " " << v);
    for (int c = 1; c <= ChannelCount; ++c) {
        EXPECT_DESK(w.ChannelState[c] <= ChannelTilt, "index out of range", "ChannelState(" << c << ")");
        for (auto [name, v] : {std::pair<const char*, long>{"PresetA", w.PresetA[c]},
                               {"PresetB", w.PresetB[c]},
                               {"PresetMix", w.PresetMix[c]},
                               {"SubMix", w.SubMix[c]},
                               {"MemoryA", w.MemoryA[c]},
                               {"MemoryB", w.MemoryB[c]},
                               {"EditBuffer", w.EditBuffer[c]},
                               {"FlashSave", w.FlashSave[c]}})
            EXPECT_DESK(inRange(v, 0, 255), "level out of range", name << "(" << c << ") " << v);
    }
    for (int s = 1; s <= SubmasterCount; ++s)
        EXPECT_DESK(inRange(w.SubLevels[s], 0, 255), "level out of range", "SubLevels(" << s << ")");
    EXPECT_DESK(w.LinkActive == 0 || w.AssignSub == 1, "LinkActive 1 without AssignSub 1",
                "LinkActive " << w.LinkActive << ", AssignSub " << int(w.AssignSub));
}

// What holds whenever no handler is running: every fade has ended and the desk is unlocked.
void Invariants::checkAtRest() {
    EXPECT_DESK(w.FaderLock == 0 && w.MasterBSilent == 0 && w.FadeBankLock == 0 && w.SubReadoutMute == 0,
                "a lock left set", "FaderLock " << int(w.FaderLock) << ", MasterBSilent " << w.MasterBSilent);
    EXPECT_DESK(w.SubFadeRunning == 0 && w.XfadeRunning == 0, "a fade that never ended",
                "SubFadeRunning " << int(w.SubFadeRunning) << ", XfadeRunning " << int(w.XfadeRunning));
    EXPECT_DESK(w.ChaseState != 0 || w.BusyLock == 0, "the desk stays locked after the fades", "BusyLock 1");
    EXPECT_DESK(!w.HiResTimer1->isEnabled() && !w.HiResTimer3->isEnabled() && !w.HiResTimer11->isEnabled(),
                "a fade timer left running",
                "HiResTimer1 " << w.HiResTimer1->isEnabled() << ", HiResTimer3 " << w.HiResTimer3->isEnabled()
                               << ", HiResTimer11 " << w.HiResTimer11->isEnabled() << ", ChaseState "
                               << w.ChaseState << ", SubFadeStep " << w.SubFadeStep << ", XfadeStep "
                               << w.XfadeStep);
    EXPECT_DESK(w.LiveMemory == 0 && w.MemoryFadeA == 255 && w.MemoryFadeB == 0,
                "the submaster crossfade not at rest",
                "LiveMemory " << w.LiveMemory << ", weights " << w.MemoryFadeA << "/" << w.MemoryFadeB);
    if (w.SinglePresetMode == 0) {
        EXPECT_DESK(w.ActiveSubM == 0, "a submaster selected in two-preset mode",
                    "ActiveSubM " << w.ActiveSubM);
        for (int s = 1; s <= SubmasterCount; ++s)
            EXPECT_DESK(w.SubOn[s] == 0, "a submaster selected in two-preset mode", "SubOn(" << s << ")");
    }
}

// OutputLevels against the level engine, wherever the state alone decides the
// level. Not for a channel with a preset level of its own in single-preset
// mode: the Parts let it keep what the submaster side last gave it, higher or
// lower than its preset, until the engine next rewrites it (the submaster fader
// does not rewrite a channel it no longer wins, and the submaster side counts
// the stored level, not the scaled one, against the preset). What a flash
// release puts back stands apart until the channel is next recomputed; and a
// channel that was linked (a link edit writes its submaster side unscaled, and
// the output one call late), on the joystick or with a preset level of its own
// keeps a submaster side that no recall or release updated, until that side is
// next written.
void Invariants::checkLevels() {
    if (subKeysHeld_ || w.ProgramMode != 0) return;
    std::bitset<ChannelCount + 1> flashed; // what the held channel keys hold
    for (const HeldFlash& f : w.HeldFlashes)
        flashed |= f.covered;
    ConsoleState engine = w; // the level engine on a copy of the state
    for (int c = 1; c <= ChannelCount; ++c) {
        if (flashed.test(static_cast<std::size_t>(c))) continue;
        const auto ch = static_cast<std::int16_t>(c);
        const std::uint8_t state = w.ChannelState[c];
        const bool single = w.SinglePresetMode == 1;
        if (state == ChannelLinked) staleSide_[c] = w.MemoryA[c];
        int expected = -1;
        if (state == ChannelOn && single) {
            expected = 255; // an on channel keeps full level
        } else if (state == ChannelFree && !(single && w.PresetA[c] != 0)) {
            ::MixPresets(engine, ch);
            if (single) ::MixMemory(engine, ch);
            expected = engine.OutputLevels[c];
        } else {
            continue;
        }
        if (w.OutputLevels[c] == expected) {
            excused_.reset(static_cast<std::size_t>(c));
            continue;
        }
        if (excused_.test(static_cast<std::size_t>(c))) continue;
        if (staleSide_[c] == w.MemoryA[c]) continue;
        staleSide_[c] = -1;
        EXPECT_DESK(false, "output differs from the level engine",
                    "channel " << c << " (state " << int(state) << ", PresetA " << w.PresetA[c]
                               << ", PresetB " << w.PresetB[c] << ", MemoryA " << w.MemoryA[c] << ", SubMix "
                               << w.SubMix[c] << ") outputs " << int(w.OutputLevels[c])
                               << ", the engine gives " << expected);
    }
}

// The faders show the state, one synchroniser tick after the last input.
void Invariants::checkFaders() {
    if (w.ProgramMode != 0) return;
    const bool single = w.SinglePresetMode == 1;
    // A locked desk shows the presets on every bank fader (the driven channels' too).
    const bool locked = w.BusyLock == 1 || (w.ChaseState == 1 && w.FadeTime > 0);
    for (int i = 1; i <= 16; ++i) {
        for (bool rowB : {false, true}) {
            const int c = bankChannel(w, rowB, i);
            Scroller* f = rowB ? w.BancoB[i] : w.BancoA[i];
            const std::uint8_t state = w.ChannelState[c];
            const std::string name = std::string(rowB ? "BancoB(" : "BancoA(") + std::to_string(i) + ")";
            auto& parked = parked_[rowB ? 1 : 0];
            if (state == ChannelOn || state == ChannelPan || state == ChannelTilt) {
                parked.set(static_cast<std::size_t>(c));
                EXPECT_DESK(locked || f->Value() == 255, "a fader does not show the state",
                            name << " of driven channel " << c << " at " << f->Value());
                continue;
            }
            if (state != ChannelFree || locked) continue;
            if (single) {
                // The recalled submaster's channels show the bottom; the other faders of
                // single-preset mode wait while the submaster side holds their channel.
                if (w.ShowMemory[ShowRecallRow][c] >= 1 && w.PresetA[c] == 0 && w.AssignSub == 0)
                    EXPECT_DESK(f->Value() == 255, "a fader does not show the state",
                                name << " of recalled channel " << c << " at " << f->Value());
                continue;
            }
            const std::int16_t preset = rowB ? w.PresetB[c] : w.PresetA[c];
            if (f->Value() == 255 - preset) {
                parked.reset(static_cast<std::size_t>(c));
                continue;
            }
            // A channel given back by its key or the joystick: its fader stays parked until moved.
            if (parked.test(static_cast<std::size_t>(c))) continue;
            EXPECT_DESK(false, "a fader does not show the state",
                        name << " at " << f->Value() << ", preset of channel " << c << " is " << preset);
        }
    }
    for (int s = 1; s <= SubmasterCount; ++s) {
        const int v = w.SubM[s]->Value();
        if (!single) {
            EXPECT_DESK(v == 255 - w.SubParkLevels[s], "a fader does not show the state",
                        "SubM(" << s << ") at " << v << " in two-preset mode");
        } else if (w.BusyLock == 1 || (w.ChaseState == 1 && w.FadeTime >= 1)) {
            EXPECT_DESK(v == w.SubPositions[s], "a submaster fader moves while a chase with a fade time runs",
                        "SubM(" << s << ") at " << v << ", accepted position " << w.SubPositions[s]);
        }
    }
}

void Invariants::checkKeys() {
    const bool single = w.SinglePresetMode == 1;
    // A held key shows its flash (in two-preset mode on both keys of its channel).
    const auto held = [this, single](int k) {
        const int twin = k <= 16 ? k + 16 : k - 16;
        return w.HeldFlashes[k].channel != 0 || (!single && w.HeldFlashes[twin].channel != 0);
    };
    for (int k = 1; k <= 32; ++k) {
        const int c = single ? static_cast<int>(w.ChannelOffset) + k : twoPresetChannel(w, k);
        if (c > ChannelCount || held(k)) continue;
        static const int faces[] = {ChannelKeyOff, ChannelKeyOn, ChannelKeySub, ChannelKeyPan,
                                    ChannelKeyTilt};
        // While link mode is on, a recall frees its channels without repainting their keys.
        if (w.AssignSub == 1 && w.ChannelState[c] == ChannelFree && w.AllLight[k]->Picture() == ChannelKeySub)
            continue;
        EXPECT_DESK(w.AllLight[k]->Picture() == faces[w.ChannelState[c]],
                    "a channel key does not show its channel",
                    "key " << k << " shows " << w.AllLight[k]->Picture() << ", channel " << c
                           << " is in state " << int(w.ChannelState[c]));
    }
}

// A preset level changes only through the fader that shows it (or a reset of presets).
void Invariants::checkPresetsKept() {
    if (allPermitted_) return;
    for (int c = 1; c <= ChannelCount; ++c) {
        if (permitted_.test(static_cast<std::size_t>(c))) continue;
        EXPECT_DESK(w.PresetA[c] == presetA_[c] && w.PresetB[c] == presetB_[c],
                    "a preset level changed by itself",
                    "channel " << c << ": preset A " << presetA_[c] << " -> " << w.PresetA[c] << ", preset B "
                               << presetB_[c] << " -> " << w.PresetB[c]);
    }
}

// While a submaster fade runs, its two sides stay as the transition loaded them.
void Invariants::watchFade() {
    const bool fading = w.SubFadeRunning == 1 && w.HiResTimer1->isEnabled() && w.SubFadeStep < 256;
    if (!fading) {
        watching_ = false;
        return;
    }
    // A new fade: the step went back, the half changed, or a reset left the old one.
    const std::uint64_t generation = platform::abortToken().generation();
    if (!watching_ || w.SubFadeStep < watchStep_ || w.LiveMemory != watchLive_ ||
        generation != watchGeneration_) {
        watching_ = true;
        watchGeneration_ = generation;
        watchLive_ = w.LiveMemory;
        watched_.reset();
        for (int c = 1; c <= ChannelCount; ++c) {
            sideA_[c] = w.MemoryA[c];
            sideB_[c] = w.MemoryB[c];
            if (w.ChannelState[c] == ChannelFree && w.PresetA[c] == 0)
                watched_.set(static_cast<std::size_t>(c));
        }
    } else {
        for (int c = 1; c <= ChannelCount; ++c) {
            if (!watched_.test(static_cast<std::size_t>(c)) || w.ChannelState[c] != ChannelFree ||
                w.PresetA[c] != 0)
                continue;
            EXPECT_DESK(w.MemoryA[c] == sideA_[c] && w.MemoryB[c] == sideB_[c],
                        "a running submaster fade had its sides rewritten",
                        "channel " << c << ": from " << sideA_[c] << " to " << sideB_[c] << ", now from "
                                   << w.MemoryA[c] << " to " << w.MemoryB[c] << " at step " << w.SubFadeStep);
        }
    }
    watchStep_ = w.SubFadeStep;
}

} // namespace stress
