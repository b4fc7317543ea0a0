/*
 * Drives MixPresets, MixMemory, MixMemoryOn and MixEditChannel directly on a ConsoleState, always
 * on channel Ch, and checks the output byte, PresetMix and SubMix they leave behind. The fixture
 * starts each test with every master and the grand master at full, bank A up and memory side A
 * faded in. Table cases trace rounding, the comparison against the previous SubMix and
 * out-of-range sums. The edit-channel and link-mode tests show that a linked level is first
 * recorded in SubMix and only reaches the output on the following call.
 */
#include "console/levelengine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::int16_t Ch = 7;

// A console state with every master at full and preset A live, as after a reset.
struct LevelEngine : ::testing::Test {
    std::unique_ptr<ConsoleState> owner = std::make_unique<ConsoleState>();
    ConsoleState& s = *owner;

    // MixPresetsTable overwrites all of these per case. The other tests depend on them:
    // GrandMaster and MasterBLevel at 255 let an edit level of 255 come out unscaled.
    void SetUp() override {
        s.BankALevel = 255;
        s.BankBLevel = 0;
        s.MasterALevel = 255;
        s.MasterBLevel = 255;
        s.GrandMaster = 255;
        s.MemoryFadeA = 255;
        s.MemoryFadeB = 0;
    }
};

struct PresetCase {
    const char* name;
    std::uint8_t state;
    std::int16_t presetA, presetB;
    std::int32_t bankA, bankB;
    std::uint8_t masterA, masterB;
    std::int32_t grand;
    std::int16_t subMix;
    std::uint8_t outBefore;
    std::uint8_t out;       // expected output byte
    std::int16_t presetMix; // expected PresetMix
};

// Traced: 200 x 130/255 = 101.96 rounds to 102. Both sides give 100.39 + 25.00 = 125.39, so 125. A
// preset mix equal to SubMix (100 = 100) is written over 42. 100 x 254/255 = 99.6 leaves 42,
// although PresetMix stores the rounded 100. 510 stays only in PresetMix.
TEST_F(LevelEngine, MixPresetsTable) {
    const PresetCase cases[] = {
        {"full preset A", ChannelFree, 255, 0, 255, 0, 255, 255, 255, 0, 9, 255, 255},
        {"grand master at 0", ChannelFree, 255, 0, 255, 0, 255, 255, 0, 0, 77, 0, 0},
        {"tie goes to the preset side", ChannelFree, 100, 0, 255, 0, 255, 255, 255, 100, 42, 100, 100},
        {"99.6 below SubMix 100 is not written", ChannelFree, 100, 0, 254, 0, 255, 255, 255, 100, 42, 42,
         100},
        {"above 255 kept only in PresetMix", ChannelFree, 255, 255, 255, 255, 255, 255, 255, 0, 9, 9, 510},
        {"rounded, not truncated (101.96)", ChannelFree, 200, 0, 130, 0, 255, 255, 255, 0, 0, 102, 102},
        {"both sides and masters", ChannelFree, 200, 100, 128, 127, 255, 128, 255, 0, 0, 125, 125},
        {"linked channel without link mode mixes as free", ChannelLinked, 100, 0, 255, 0, 255, 255, 255, 0, 0,
         100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.ChannelState[Ch] = c.state;
        s.PresetA[Ch] = c.presetA;
        s.PresetB[Ch] = c.presetB;
        s.BankALevel = c.bankA;
        s.BankBLevel = c.bankB;
        s.MasterALevel = c.masterA;
        s.MasterBLevel = c.masterB;
        s.GrandMaster = c.grand;
        s.SubMix[Ch] = c.subMix;
        s.OutputLevels[Ch] = c.outBefore;
        s.PresetMix[Ch] = -1;
        MixPresets(s, Ch);
        EXPECT_EQ(s.OutputLevels[Ch], c.out);
        EXPECT_EQ(s.PresetMix[Ch], c.presetMix);
        EXPECT_EQ(s.SubMix[Ch], c.subMix) << "the preset side never writes SubMix";
    }
}

// For on, pan and tilt states MixPresets writes neither field, even with preset A at full.
TEST_F(LevelEngine, MixPresetsLeavesDrivenChannelsAlone) {
    for (std::uint8_t state : {ChannelOn, ChannelPan, ChannelTilt}) {
        SCOPED_TRACE(int(state));
        s.ChannelState[Ch] = state;
        s.PresetA[Ch] = 255;
        s.OutputLevels[Ch] = 33;
        s.PresetMix[Ch] = 44;
        MixPresets(s, Ch);
        EXPECT_EQ(s.OutputLevels[Ch], 33);
        EXPECT_EQ(s.PresetMix[Ch], 44);
    }
}

// Every preset A slot is at full, so any write beyond Ch shows as a nonzero output; the check
// relies on the outputs starting at 0 in a new ConsoleState.
TEST_F(LevelEngine, MixPresetsTouchesOnlyItsChannel) {
    s.PresetA.fill(255);
    MixPresets(s, Ch);
    for (int c = 0; c <= OutputSlots; ++c) {
        if (c != Ch) {
            EXPECT_EQ(s.OutputLevels[c], 0) << c;
        }
    }
}

// Each function writes only when the channel state equals the one it handles. The state loop
// treats ChannelFree to ChannelTilt as a contiguous range.
TEST_F(LevelEngine, MixMemoryActsOnlyOnItsState) {
    struct {
        void (*mix)(ConsoleState&, std::int16_t);
        std::uint8_t acts;
    } const procedures[] = {{MixMemory, ChannelFree}, {MixMemoryOn, ChannelOn}};
    for (const auto& p : procedures) {
        for (std::uint8_t state = ChannelFree; state <= ChannelTilt; ++state) {
            SCOPED_TRACE(testing::Message() << "acts on " << int(p.acts) << ", state " << int(state));
            s.ChannelState[Ch] = state;
            s.MemoryA[Ch] = 200;
            s.PresetMix[Ch] = 250; // not compared: the caller decides
            s.OutputLevels[Ch] = 5;
            p.mix(s, Ch);
            EXPECT_EQ(s.OutputLevels[Ch], state == p.acts ? 200 : 5);
        }
    }
}

// Traced: 10 x 178/255 + 250 x 77/255 = 82.47, so 82. With both sides at full, 200 + 200 = 400
// exceeds 255, so the output keeps its earlier 5.
TEST_F(LevelEngine, MixMemoryCrossfadesAndGuardsTheRange) {
    struct {
        const char* name;
        std::int32_t a, b, fadeA, fadeB;
        std::uint8_t out;
    } const cases[] = {
        {"side A only", 200, 0, 255, 0, 200},
        {"mid fade, 77 steps", 10, 250, 178, 77, 82}, // 6.98 + 75.49
        {"side B reached", 10, 250, 0, 255, 250},
        {"sum above 255 leaves the output", 200, 200, 255, 255, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.MemoryA[Ch] = c.a;
        s.MemoryB[Ch] = c.b;
        s.MemoryFadeA = c.fadeA;
        s.MemoryFadeB = c.fadeB;
        s.OutputLevels[Ch] = 5;
        MixMemory(s, Ch);
        EXPECT_EQ(s.OutputLevels[Ch], c.out);
    }
}

// The edit level reaches the output only when the SubMix left by the previous call stands above
// the preset mix. SubMix starts at 0, so the first call only records 255 and the second call sends
// it out.
TEST_F(LevelEngine, MixEditChannelReachesTheOutputOnTheSecondCall) {
    s.ChannelState[Ch] = ChannelLinked;
    s.EditBuffer[Ch] = 0; // linked level full
    MixEditChannel(s, Ch);
    EXPECT_EQ(s.OutputLevels[Ch], 0);
    EXPECT_EQ(s.SubMix[Ch], 255);
    MixEditChannel(s, Ch);
    EXPECT_EQ(s.OutputLevels[Ch], 255);
    EXPECT_EQ(s.SubMix[Ch], 255);
}

TEST_F(LevelEngine, MixEditChannelScalesByGrandAndMasterB) {
    // The buffer comments in these tests fit level = 255 minus the buffer: 0 gives 255, 55 gives
    // 200 and -45 gives 300.
    s.EditBuffer[Ch] = 55; // level 200
    s.GrandMaster = 128;
    s.MasterBLevel = 200;
    s.SubMix[Ch] = 1; // previous submaster level above the preset mix
    MixEditChannel(s, Ch);
    EXPECT_EQ(s.OutputLevels[Ch], 79); // 200 x 128 / 255 x 200 / 255 = 78.74
    EXPECT_EQ(s.SubMix[Ch], 79);
}

// SubMix records the unclipped 300, while the output byte is held at 255 instead of wrapping to
// 44.
TEST_F(LevelEngine, MixEditChannelNeverWrapsTheOutputByte) {
    s.EditBuffer[Ch] = -45; // a stored level of 300 from a damaged show file
    s.SubMix[Ch] = 10;
    MixEditChannel(s, Ch);
    EXPECT_EQ(s.OutputLevels[Ch], 255);
    EXPECT_EQ(s.SubMix[Ch], 300);
}

// With AssignSub set, MixPresets computes the linked level as well and follows the same two-call
// pattern as MixEditChannel.
TEST_F(LevelEngine, LinkModeLetsTheLinkedLevelWinOverThePresetSide) {
    s.ChannelState[Ch] = ChannelLinked;
    s.EditBuffer[Ch] = 0;
    s.AssignSub = 1;
    MixPresets(s, Ch); // preset mix 0 reaches the output; the linked level is recorded
    EXPECT_EQ(s.OutputLevels[Ch], 0);
    EXPECT_EQ(s.SubMix[Ch], 255);
    MixPresets(s, Ch); // now 0 < SubMix: the preset side stays off, the linked level goes out
    EXPECT_EQ(s.OutputLevels[Ch], 255);
    EXPECT_EQ(s.PresetMix[Ch], 0);

    s.AssignSub = 0;
    s.SubMix[Ch] = 0;
    s.EditBuffer[Ch] = 100;
    MixPresets(s, Ch);
    EXPECT_EQ(s.SubMix[Ch], 0) << "without link mode the edit level is not computed";
}

} // namespace
