// The masters, submaster faders, page keys, chase rate and the preset-mode
// entry that start-up and the console reset rely on.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each test gets its own simulated services and console. SetUp loads the form on the console.
struct EntryPoints : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    // Consoles made inside a test with make_unique skip Form_Load, unlike this one.
    void SetUp() override { console->Form_Load(); }
    // The numeric readout and the tag naming which control set it.
    QString readout() const { return console->Label4[0]->Caption(); }
    QString tag() const { return console->Label2[43]->Caption(); }
};

TEST_F(EntryPoints, GrandMasterSetsItsLevelUnlessAFadeOrBlackoutHoldsIt) {
    // The fader position is inverted: level = 255 - 128 = 127. The readout then shows 127/255 ≈
    // 49.8%, rounded to 50.
    console->Master->letValue(128);
    EXPECT_EQ(console->GrandMaster, 127);
    EXPECT_EQ(console->MasterHold, 127);
    EXPECT_EQ(readout(), QStringLiteral("50"));
    EXPECT_EQ(tag(), QStringLiteral("GND"));

    struct Hold {
        const char* name;
        std::function<void(Lumivor&)> set;
    };
    const Hold holds[] = {
        {"submaster fade", [](Lumivor& c) { c.SubFadeRunning = 1, c.FadeTime = 5; }},
        {"timed A/B fade", [](Lumivor& c) { c.XfadeRunning = 1, c.XfadeTime = 3; }},
        {"blackout", [](Lumivor& c) { c.Blackout = 1; }},
    };
    for (const Hold& h : holds) {
        auto fresh = std::make_unique<Lumivor>();
        // Both start at 200, so the 255 that letValue(0) would give shows up if the hold fails.
        fresh->GrandMaster = fresh->MasterHold = 200;
        h.set(*fresh);
        fresh->Master->letValue(0);
        EXPECT_EQ(fresh->GrandMaster, 200) << h.name;
        EXPECT_EQ(fresh->MasterHold, 200) << h.name;
    }
    // A chase without fade time does not hold it; the submaster master's position is recorded.
    console->ChaseState = 1;
    console->FadeTime = 0;
    // RegMaster ends at 40. SubPositions[25] stores that raw position, not inverted.
    console->RegMaster->letValue(0);
    console->RegMaster->letValue(40);
    console->Master->letValue(0);
    EXPECT_EQ(console->GrandMaster, 255);
    EXPECT_EQ(console->SubPositions[25], 40);
}

TEST_F(EntryPoints, BankAndFlashMastersShowTheirLevel) {
    console->MasterA->letValue(127);
    EXPECT_EQ(console->MasterALevel, 128);
    EXPECT_EQ(readout(), QStringLiteral("50"));
    EXPECT_EQ(tag(), QStringLiteral("A"));
    // With Grad at 2 the readout shows the raw level, 128, instead of a percentage.
    console->Grad = 2;
    console->MasterA->letValue(127);
    EXPECT_EQ(readout(), QStringLiteral("128"));

    // While busy, master A refuses to move, so its level stays at 128.
    console->BusyLock = 1;
    console->MasterA->letValue(0);
    EXPECT_EQ(console->MasterALevel, 128);
    console->FlashMaster->letValue(55); // no guard
    EXPECT_EQ(console->FlashLevel, 200);
    EXPECT_EQ(tag(), QStringLiteral("FLS"));
    console->BusyLock = 0;

    // In single-preset mode master B is the link master: without a submaster at full it does nothing.
    console->MasterB->letValue(100);
    // The level is unchanged from 255, and the tag still reads FLS from the flash master.
    EXPECT_EQ(console->MasterBLevel, 255);
    EXPECT_EQ(tag(), QStringLiteral("FLS"));
}

TEST_F(EntryPoints, SubmasterFaderScalesByBothMasters) {
    // Worked values: the position 64 inverts to 191, and 191 × 128/255 ≈ 95.9, which rounds to 96.
    // The stored 200 scaled by that 96 gives 200 × 96/255 ≈ 75.3, so 75. The readout shows 96/255
    // ≈ 37.6%, so "38".
    console->GrandMaster = 128;
    console->SubMasterLevel = 255;
    console->ActivePage = 1;
    console->SubOn[7] = 1;
    // With live memory and the preset mix at zero, channel 3's output is its submaster share
    // alone.
    console->LiveMemory = 0;
    console->EditBuffer[3] = 55; // stored level 200
    console->PresetMix[3] = 0;
    console->SubM[7]->letValue(64);
    EXPECT_EQ(console->SubLevels[7], 96);
    EXPECT_EQ(console->SubPositions[7], 64);
    EXPECT_EQ(console->MemoryA[3], 75);
    EXPECT_EQ(console->SubMix[3], 75);
    EXPECT_EQ(console->OutputLevels[3], 75);
    EXPECT_EQ(readout(), QStringLiteral("38"));
    EXPECT_EQ(tag(), QStringLiteral("S7"));

    // Link mode and two-preset mode leave it alone.
    console->AssignSub = 1;
    console->SubM[7]->letValue(0);
    EXPECT_EQ(console->SubLevels[7], 96);
    console->AssignSub = 0;
    console->SinglePresetMode = 0;
    console->SubM[7]->letValue(0);
    EXPECT_EQ(console->SubLevels[7], 96);
}

TEST_F(EntryPoints, PageKeysSelectAPage) {
    // The active submaster is on and lit, to show that a page change switches it off and darkens
    // it while keeping it selected.
    console->ActiveSubM = 5;
    console->SubOn[5] = 1;
    console->SubMCmd[5]->setPicture(LampOn);
    // Kept at 33 afterwards, which shows the page change does not recompute the outputs.
    console->OutputLevels[9] = 33;
    console->PageBtn_Click(7);
    EXPECT_EQ(console->ActivePage, 7);
    EXPECT_EQ(console->ReturnPage, 7);
    EXPECT_EQ(console->ActiveSubM, 5);
    EXPECT_EQ(console->SubOn[5], 0);
    EXPECT_EQ(console->SubMCmd[5]->Picture(), LampOff);
    EXPECT_EQ(console->OutputLevels[9], 33);
    EXPECT_EQ(console->Label6->Caption(), QStringLiteral("7"));
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(console->PageBtn[i]->Picture(), i == 7 ? LampOn : LampOff) << i;

    // Refused while busy, while a chase runs or is being defined, and in two-preset mode.
    for (auto refuse : {&ConsoleState::BusyLock, &ConsoleState::XfadeRunning}) {
        (*console).*refuse = 1;
        console->PageBtn_Click(2);
        EXPECT_EQ(console->ActivePage, 7);
        (*console).*refuse = 0;
    }
    // All three non-zero chase states refuse the change.
    for (std::int16_t state : {1, 2, 3}) {
        console->ChaseState = state;
        console->PageBtn_Click(2);
        EXPECT_EQ(console->ActivePage, 7);
    }
    console->ChaseState = 0;
    // Two-preset mode is tested last, with every other guard already cleared.
    console->SinglePresetMode = 0;
    console->PageBtn_Click(2);
    EXPECT_EQ(console->ActivePage, 7);
}

TEST_F(EntryPoints, ChaseRateSetsTheTimerAndStoresTheChase) {
    // With no chase, a rate change has no effect and the rate stays at 1.
    console->Rate->letValue(200); // no chase: nothing
    EXPECT_EQ(console->CurrentChaseRate, 1);

    console->ChaseState = 1;
    console->ChaseNumb = 4;
    // Removing the file first means the existence check proves a rate change wrote it.
    QFile::remove("Chasefile");
    // The intervals fit rate × 5000/255 rounded, with a 200 ms floor. For example, 128 gives about
    // 2509.8, so 2510, and 10 gives about 196, which is raised to 200.
    const std::pair<int, double> table[] = {{255, 5000}, {1, 200}, {10, 200}, {11, 216}, {128, 2510}};
    for (const auto& [rate, interval] : table) {
        console->Rate->letValue(rate);
        EXPECT_EQ(console->ChaseTimer->interval(), interval) << rate;
        EXPECT_EQ(console->ChaseRate[4], rate);
        EXPECT_EQ(console->CurrentChaseRate, rate);
        EXPECT_EQ(readout(), QString::number(rate));
    }
    EXPECT_TRUE(QFile::exists("Chasefile"));
    EXPECT_EQ(console->Label2[9]->ForeColor(), QColor(255, 128, 0));
}

TEST_F(EntryPoints, SinglePresetEntryRefusesBetweenTheCrossfadeEnds) {
    console->SinglePresetMode = 0;
    console->BankALevel = 100;
    // Bank A at 100 counts as between the crossfade ends, so entry is refused.
    console->EnterSinglePreset();
    EXPECT_EQ(console->SinglePresetMode, 0);
    console->BankALevel = 0;
    console->Rate->letValue(255);
    // Entry sets bank A to 255. It also reapplies rate 255, giving a 5000 ms chase interval.
    console->EnterSinglePreset();
    EXPECT_EQ(console->SinglePresetMode, 1);
    EXPECT_EQ(console->BankALevel, 255);
    EXPECT_EQ(console->CurrentChaseRate, 255);
    EXPECT_EQ(console->ChaseTimer->interval(), 5000);
    EXPECT_EQ(console->ActivePage, 1);
    EXPECT_FALSE(console->PageChoise[3]->Enabled());
    EXPECT_EQ(console->Label2[35]->Caption(), QStringLiteral("A"));
}

} // namespace

namespace {

TEST_F(EntryPoints, LeavingAndReenteringSinglePresetMode) {
    // Each value is set beforehand, so the checks prove that leaving clears or resets it.
    console->PresetA[3] = 90;
    console->ChannelState[4] = ChannelOn;
    console->ShowMemory[578][2] = 7;
    console->SubLevels[2] = 10;
    console->LeaveSinglePreset();
    EXPECT_EQ(console->SinglePresetMode, 0);
    EXPECT_EQ(console->ActiveSubM, 0);
    EXPECT_EQ(console->PresetA[3], 0);
    EXPECT_EQ(console->ChannelState[4], ChannelFree);
    EXPECT_EQ(console->ShowMemory[578][2], 0);
    // Submaster levels return to full on leaving.
    EXPECT_EQ(console->SubLevels[2], 255);
    EXPECT_EQ(console->Label2[35]->Caption(), QStringLiteral("B"));
    EXPECT_EQ(console->SinglePreset->Picture(), LampOn);
    EXPECT_TRUE(console->PageChoise[3]->Enabled());
    EXPECT_FALSE(console->File->menuAction()->isVisible());
    EXPECT_FALSE(console->TransferNew->isHidden()); // no A/B time: the manual crossfader shows
    EXPECT_TRUE(console->Transfer->isHidden());
    EXPECT_EQ(console->Label6->Caption(), QString());

    // Back with an A/B time while the crossfader stands at an end: the time is dropped.
    console->Tempor->letValue(10);
    ASSERT_EQ(console->XfadeTime, 10);
    console->EnterSinglePreset();
    EXPECT_EQ(console->SinglePresetMode, 1);
    EXPECT_EQ(console->XfadeTime, 0);
    EXPECT_TRUE(console->File->menuAction()->isVisible());
    EXPECT_EQ(console->SinglePreset->Picture(), LampOff);
    // Leaving again does not bring the dropped time back.
    console->LeaveSinglePreset();
    EXPECT_EQ(console->XfadeTime, 0);
}

} // namespace

namespace {

TEST_F(EntryPoints, LeavingSinglePresetModeFadesTheSubmasterOutFirst) {
    Lumivor& w = *console;
    w.ShowMemory[5][2] = 200; // page 1, submaster 5
    w.SubMCmd_Click(5);       // no fade time: on at once
    ASSERT_EQ(w.SubOn[5], 1);
    ASSERT_EQ(w.OutputLevels[2], 200);
    // A fade time of 3 is in force when the mode is left.
    w.Tempor->letValue(3);
    // The simulated clock advances during the call itself, so the fade runs to its end inside
    // LeaveSinglePreset.
    const double start = sim.clock().now();
    w.LeaveSinglePreset();
    // 3 × 256/255 × 1000 ≈ 3011.8 ms.
    EXPECT_NEAR(sim.clock().now() - start, 3 * 256 / 255.0 * 1000.0, 1.0)
        << "released with the time in force";
    EXPECT_EQ(w.OutputLevels[2], 0);
    EXPECT_EQ(w.ActiveSubM, 0);
    for (int i = 1; i <= SubmasterCount; ++i)
        EXPECT_EQ(w.SubOn[i], 0) << i;
    EXPECT_EQ(w.Label1->Caption(), QString());
    EXPECT_EQ(w.Label6->Caption(), QString());
    // The fade time is reset to 0 along with the mode.
    EXPECT_EQ(w.FadeTime, 0);
    EXPECT_EQ(w.SinglePresetMode, 0);
}

TEST_F(EntryPoints, ModeSwitchesPaintTheLegendsOfTheLayoutTheyBuild) {
    const QColor grey(188, 188, 188), teal(0, 128, 128), orange(255, 127, 0);
    Lumivor& w = *console;
    // Legends by layout: single-preset colour, two-preset colour (no submaster selected, no A/B time).
    struct Row {
        const char* what;
        Legend* legend;
        QColor single, two;
    };
    const std::vector<Row> rows = {
        {"subm all", w.Label2[1], grey, teal},     {"subm reset", w.Label2[2], grey, teal},
        {"A/B go", w.Label2[17], teal, grey},      {"subm flash", w.Label2[22], grey, teal},
        {"mem", w.Label2[26], teal, teal},         {"doub. preset", w.Label2[32], grey, orange},
        {"pages", w.Label2[33], grey, teal},       {"submasters", w.Label2[34], grey, teal},
        {"audio", w.Label2[42], grey, teal},       {"B master", w.Label2[45], teal, grey},
        {"cross fader", w.Label2[46], teal, grey}, {"subm next", w.Label2[47], grey, teal},
        {"A rst", w.Label2[48], teal, grey},       {"Link", w.Label2[51], teal, teal},
        {"B rst", w.Label115, teal, grey},         {"memo time", w.Label116, grey, teal},
        {"L rst", w.Label7, teal, teal},           {"group 3", w.Label3[3], teal, grey},
        {"group 4", w.Label3[4], teal, grey},      {"chase 1", w.Label8[1], grey, teal},
        {"chase 9", w.Label8[9], grey, teal},
    };
    // Besides the colours, the two layouts swap the visibility of Label2[45] and Label2[11].
    const auto check = [&](bool single) {
        for (const Row& r : rows)
            EXPECT_EQ(r.legend->ForeColor(), single ? r.single : r.two)
                << r.what << (single ? " single" : " two");
        EXPECT_EQ(w.Label2[45]->Visible(), !single);
        EXPECT_EQ(w.Label2[11]->Visible(), single);
    };
    // The fixture starts in single-preset mode. Switching out, in and out again shows that each
    // switch repaints the legends, rather than the checks passing on the start-up colours.
    w.LeaveSinglePreset();
    check(false);
    w.EnterSinglePreset();
    check(true);
    w.LeaveSinglePreset();
    check(false);
}

TEST_F(EntryPoints, SinglePresetKeySwitchesModesUnlessTheDeskIsBusy) {
    // Form_Load leaves the console in single-preset mode.
    ASSERT_EQ(console->SinglePresetMode, 1);
    // Each guard refuses the switch while it holds.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> guards = {
        {"busy", [&](bool on) { console->BusyLock = on ? 1 : 0; }},
        {"chase running", [&](bool on) { console->ChaseState = on ? 1 : 0; }},
        {"chase paused", [&](bool on) { console->ChaseState = on ? 2 : 0; }},
        {"programming", [&](bool on) { console->ProgramMode = on ? 1 : 0; }},
    };
    for (const auto& [what, hold] : guards) {
        SCOPED_TRACE(what);
        hold(true);
        // Emitting the key's click signal directly goes through the same connected handler a real
        // click would use.
        emit console->SinglePreset->Click();
        EXPECT_EQ(console->SinglePresetMode, 1);
        hold(false);
    }
    // With no guard in force, the key toggles the mode. The key is lit in two-preset mode and dark
    // in single-preset mode.
    emit console->SinglePreset->Click();
    EXPECT_EQ(console->SinglePresetMode, 0);
    EXPECT_EQ(console->SinglePreset->Picture(), LampOn);
    emit console->SinglePreset->Click();
    EXPECT_EQ(console->SinglePresetMode, 1);
    EXPECT_EQ(console->SinglePreset->Picture(), LampOff);
}

} // namespace
