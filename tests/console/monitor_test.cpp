// The DMX monitor cells, the two percent rules of the readouts, the readout
// clearer and the view menus.

#include "console_desk.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

using namespace consoletest;

using Monitor = ConsoleDesk;

// Scheme 1 pairs full red with half the level in green, rounded to even: 1.5 gives 2, 2.5 gives 2,
// 3.5 gives 4 and 127.5 gives 128. Scheme 4 uses full blue with the same half in green, and scheme
// 5 full red and green.
TEST_F(Monitor, CellsTakeTheColourOfTheirLevelInEachScheme) {
    struct Case {
        int scheme, level;
        QColor cell;
    };
    const Case cases[] = {
        {1, 255, QColor(255, 128, 0)}, {1, 1, QColor(1, 0, 0)},     {1, 0, QColor(0, 0, 0)},
        {1, 3, QColor(3, 2, 0)},       {1, 5, QColor(5, 2, 0)},     {1, 7, QColor(7, 4, 0)}, // halves to even
        {2, 200, QColor(200, 0, 0)},   {3, 200, QColor(0, 200, 0)}, {4, 9, QColor(0, 4, 9)},
        {4, 255, QColor(0, 128, 255)}, {5, 77, QColor(77, 77, 0)},
    };
    for (const Case& k : cases) {
        w.MonitorColour = static_cast<std::int16_t>(k.scheme);
        w.OutputLevels[64] = static_cast<std::uint8_t>(k.level);
        // Channel 1 stays at 0 to show that a zero level paints a black cell in every scheme.
        w.OutputLevels[1] = 0;
        sim.clock().advance(20); // one monitor tick
        EXPECT_EQ(w.DMXValue[64]->BackColor(), k.cell) << k.scheme << " " << k.level;
        EXPECT_EQ(w.DMXValue[1]->BackColor(), QColor(0, 0, 0));
    }
}

// Values outside 1 to 5, including negatives and 32767, make the tick skip painting, so every cell
// keeps the grey set just before.
TEST_F(Monitor, UnknownSchemeLeavesTheCellsAlone) {
    for (std::int16_t scheme : {0, 6, -1, 32767}) {
        w.MonitorColour = scheme;
        for (int c = 1; c <= ChannelCount; ++c) {
            w.DMXValue[c]->setBackColor(QColor(9, 9, 9));
            w.OutputLevels[c] = 200;
        }
        w.HiResTimer16_Timer();
        for (int c = 1; c <= ChannelCount; ++c)
            EXPECT_EQ(w.DMXValue[c]->BackColor(), QColor(9, 9, 9)) << scheme << " " << c;
    }
    // Choosing a colour from the menu repairs it.
    w.GreenMon->trigger();
    // GreenMon sets scheme 3, so channel 5, still at 200, turns pure green on the next tick.
    w.HiResTimer16_Timer();
    EXPECT_EQ(w.DMXValue[5]->BackColor(), QColor(0, 200, 0));
}

// The fader readout rounds: 127 and 128 are 49.8 and 50.2, both shown as 50. A cell takes the
// whole part and adds one when it lies in 1 to 99, so 3 (1.18) shows 2, 2 (0.78) shows 0 and 254
// (99.6) shows 100.
TEST_F(Monitor, TheTwoPercentRules) {
    struct Case {
        int level, fader, cell;
    };
    // The cells show one more than the exact percentage for 1..99.
    const Case cases[] = {
        {0, 0, 0},      {1, 0, 0},       {2, 1, 0},       {3, 1, 2},     {51, 20, 21},
        {102, 40, 41},  {127, 50, 50},   {128, 50, 51},   {153, 60, 61}, {204, 80, 81},
        {253, 99, 100}, {254, 100, 100}, {255, 100, 100},
    };
    for (const Case& k : cases) {
        w.Grad = 1;
        w.ShowLevelReadout(k.level, QStringLiteral("37"));
        EXPECT_EQ(readout(), QString::number(k.fader)) << k.level;
        EXPECT_EQ(w.ReadoutValue, k.fader);
        EXPECT_EQ(tag(), "37");

        w.OutputLevels[12] = static_cast<std::uint8_t>(k.level);
        // The value -5 proves that a cell press writes only the readout text and the tag.
        w.ReadoutValue = -5;
        w.DMXValue_MouseDown(12, 1, 0, 0, 0);
        EXPECT_EQ(readout(), QString::number(k.cell)) << k.level;
        EXPECT_EQ(tag(), "12");
        EXPECT_EQ(w.ReadoutValue, -5) << "a cell press leaves the fader value alone";

        // Raw scale: both show the level itself, 0 included.
        w.Grad = 2;
        w.ShowLevelReadout(k.level, QStringLiteral("A"));
        EXPECT_EQ(readout(), QString::number(k.level));
        w.DMXValue_MouseDown(12, 2, 0, 0, 0);
        EXPECT_EQ(readout(), QString::number(k.level));
    }

    // A readout scale other than raw reads as percent.
    w.Grad = 0;
    w.ShowLevelReadout(204, QStringLiteral("GND"));
    EXPECT_EQ(readout(), "80");

    // The press takes the value once, not following it while held; the release empties both.
    w.Grad = 1;
    // The level drops to 0 after the press and 100 ms pass, yet the readout still shows the 81
    // taken at the press.
    w.OutputLevels[12] = 204;
    w.DMXValue_MouseDown(12, 1, 0, 0, 0);
    w.OutputLevels[12] = 0;
    sim.clock().advance(100);
    EXPECT_EQ(readout(), "81");
    w.DMXValue_MouseUp(12, 1, 0, 0, 0);
    EXPECT_EQ(readout(), "");
    EXPECT_EQ(tag(), "");
}

// The clearer fires at each 2000 ms mark of the simulated clock. A readout written at 1900 ms is
// cleared at 2000, and one written at 2001 lasts until 4000.
TEST_F(Monitor, ClearerEmptiesTheReadoutEveryTwoSeconds) {
    sim.clock().advance(1900);
    w.ShowLevelReadout(128, QStringLiteral("A"));
    sim.clock().advance(99);
    EXPECT_EQ(readout(), "50");
    sim.clock().advance(1); // the clearer's tick at 2000 ms
    EXPECT_EQ(readout(), "");
    EXPECT_EQ(tag(), "");

    // Written just after a tick, it stays almost the whole cadence.
    sim.clock().advance(1);
    w.ShowLevelReadout(255, QStringLiteral("B"));
    sim.clock().advance(1998);
    EXPECT_EQ(tag(), "B");
    sim.clock().advance(1);
    EXPECT_EQ(tag(), "");

    // While the fade-seconds counter runs, its seconds stay in view.
    w.HiResTimer3->setEnabled(true);
    // With HiResTimer3 enabled, the tick clears the tag but copies the caption of Label4[0] into
    // the readout.
    w.ShowLevelReadout(255, QStringLiteral("B"));
    w.Label4[0]->setCaption("3");
    w.HiResTimer12_Timer();
    EXPECT_EQ(tag(), "");
    EXPECT_EQ(readout(), "3");
}

// Each scheme item sets MonitorColour to 1 through 5 and leaves only itself checked.
TEST_F(Monitor, MenusSetTheSchemeAndScaleWithTheirCheckMarks) {
    struct Item {
        QAction* action;
        std::int16_t scheme;
    };
    const Item schemes[] = {
        {w.OrangeMon, 1}, {w.RedMon, 2}, {w.GreenMon, 3}, {w.BlueMon, 4}, {w.YellowMon, 5},
    };
    for (const Item& chosen : schemes) {
        chosen.action->trigger();
        EXPECT_EQ(w.MonitorColour, chosen.scheme);
        for (const Item& other : schemes)
            EXPECT_EQ(other.action->isChecked(), other.action == chosen.action) << chosen.scheme;
    }
    w.Valori255->trigger();
    EXPECT_EQ(w.Grad, 2);
    EXPECT_TRUE(w.Valori255->isChecked());
    EXPECT_FALSE(w.Valori100->isChecked());
    w.Valori100->trigger();
    EXPECT_EQ(w.Grad, 1);
    EXPECT_TRUE(w.Valori100->isChecked());
    EXPECT_FALSE(w.Valori255->isChecked());
}

TEST_F(Monitor, MenusRewriteTheSettingsAndChaseFiles) {
    w.SettingsFileName = QStringLiteral("MemoFile");
    w.ChaseFileName = QStringLiteral("Chasefile");
    // An unreadable file yields an empty list, so value(8) gives an empty string instead of
    // indexing out of range.
    const auto settings = [] {
        QFile f(QStringLiteral("MemoFile"));
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromLatin1(f.readAll()).trimmed().split(QLatin1Char(','));
    };
    // Removing both files between triggers means each trigger must write them again for the checks
    // to pass.
    const auto clear = [] {
        QFile::remove(QStringLiteral("MemoFile"));
        QFile::remove(QStringLiteral("Chasefile"));
    };

    w.BlueMon->trigger();
    ASSERT_EQ(settings().size(), 13);
    EXPECT_EQ(settings()[8], "4") << "item 9: the monitor colour";
    EXPECT_TRUE(QFile::exists(QStringLiteral("Chasefile")));

    // The colour already checked still rewrites both files.
    clear();
    w.BlueMon->trigger();
    EXPECT_EQ(settings().value(8), "4");
    EXPECT_TRUE(QFile::exists(QStringLiteral("Chasefile")));

    clear();
    w.Valori255->trigger();
    EXPECT_EQ(settings().value(9), "2") << "item 10: the readout scale";
    EXPECT_TRUE(QFile::exists(QStringLiteral("Chasefile")));
    w.Valori100->trigger();
    EXPECT_EQ(settings().value(9), "1");
}

} // namespace
