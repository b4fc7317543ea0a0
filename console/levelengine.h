#pragma once

// The level engine: computes the output byte of one channel from the preset
// side, the submaster side or a linked edit level. Each call works on the
// console state only (no allocation, no widgets), so fade loops can call it
// for all 64 channels on every pass.
//
// Arithmetic: a product of two integer sources is formed in 32 bits, then
// divided by 255 in double precision in the order written; comparisons use
// the unrounded value; stores round half to even.

#include "console/state.h"

#include <cstdint>

// Preset side of channel ch (1..64): (A x BankA / 255 x MasterA / 255 + B x BankB
// / 255 x MasterB / 255) x Grand / 255. Reaches the output only when it is at
// least SubMix(ch) and at most 255; PresetMix(ch) always records it.
void MixPresets(ConsoleState& s, std::int16_t ch);

// Submaster side of a free channel: MemoryA x FadeA / 255 + MemoryB x FadeB / 255.
void MixMemory(ConsoleState& s, std::int16_t ch);

// The same for a channel switched on by its key.
void MixMemoryOn(ConsoleState& s, std::int16_t ch);

// A channel linked to the selected submaster: its edit level scaled by the
// grand master and master B. The output follows only when the previous
// submaster level was above the preset mix, so a change shows at the next call.
void MixEditChannel(ConsoleState& s, std::int16_t ch);
