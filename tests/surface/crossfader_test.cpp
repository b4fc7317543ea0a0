// The manual A/B crossfader: the blend with an A/B time of 0, the side flip
// with a time above 0, its readout, lamps and refusals.

#include "desk.h"

namespace {

// SetUp gives channel 1 preset A 100 and preset B 200 in two-preset mode. move() writes the
// crossfader as a hand would, so its handler runs.
struct Crossfader : Desk {
    void SetUp() override {
        twoPreset();
        w.BancoA[1]->letValue(155); // preset A 100
        w.BancoB[1]->letValue(55);  // preset B 200
    }
    void move(int v) { w.TransferNew->letValue(v); }
};

TEST_F(Crossfader, BlendsThePresetsByHand) {
    struct Case {
        int v, bankA, output, percent, raw;
        bool atAnEnd;
    };
    // Bank A's weight is 255 minus the fader value. Grad 1 shows it as a percentage (127 / 255 =
    // 49.8, so 50) and Grad 2 shows it raw. Only at either end is the single-preset lamp lit and
    // are the legends at Label2[32], [17] and [8] out of red.
    const Case cases[] = {
        {0, 255, 100, 100, 255, true},
        {128, 127, 150, 50, 127, false}, // 100 x 127 / 255 + 200 x 128 / 255 = 150.2
        {255, 0, 200, 0, 0, true},
    };
    for (const Case& k : cases) {
        for (int grad : {1, 2}) {
            w.Grad = static_cast<std::int16_t>(grad);
            move(k.v);
            EXPECT_EQ(w.BankALevel, k.bankA) << k.v;
            EXPECT_EQ(w.BankBLevel, 255 - k.bankA) << k.v;
            EXPECT_EQ(w.TransferPosition, k.bankA) << k.v;
            EXPECT_EQ(w.XfadeFrom, k.bankA) << k.v;
            EXPECT_EQ(w.XfadePosition, k.v) << k.v;
            EXPECT_EQ(w.OutputLevels[1], k.output) << k.v;
            EXPECT_EQ(readout(), QString::number(grad == 1 ? k.percent : k.raw)) << k.v;
            EXPECT_EQ(tag(), "CRS");
            EXPECT_EQ(fore(w.Label2[32]), k.atAnEnd ? Orange : Red) << k.v;
            EXPECT_EQ(w.SinglePreset->Picture(), k.atAnEnd ? LampOn : LampOff) << k.v;
            EXPECT_EQ(w.Go->Picture(), LampOff) << k.v;
            EXPECT_EQ(fore(w.Label2[17]), k.atAnEnd ? Grey : Red) << k.v;
            EXPECT_EQ(fore(w.Label2[8]), k.atAnEnd ? Grey : Red) << k.v;
        }
    }
}

// The bank weight, its master and the grand master all scale a letter's colour. With master A at
// 128 and bank A at 127, red is 63.75, so 64, and a grand master of 0 blacks out both letters.
TEST_F(Crossfader, LettersShowEachBanksLight) {
    move(0);
    EXPECT_EQ(fore(w.Label2[36]), QColor(255, 128, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(0, 0, 0));
    w.MasterALevel = 128;
    move(128); // A: 255 x 127 / 255 x 128 / 255 = 63.75 -> 64, g 31.9 -> 32
    EXPECT_EQ(fore(w.Label2[36]), QColor(64, 32, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(128, 64, 0));
    w.GrandMaster = 0;
    move(100);
    EXPECT_EQ(fore(w.Label2[36]), QColor(0, 0, 0));
    EXPECT_EQ(fore(w.Label2[35]), QColor(0, 0, 0));
}

// With XfadeTime 5 the fader no longer blends. A low value sets the position to the A end and a
// high value sets it to the B end, while the weights, the output and the readout stay as they
// were.
TEST_F(Crossfader, WithAFadeTimeItOnlyFlipsTheLiveSide) {
    w.Tempor->letValue(5);
    ASSERT_EQ(w.XfadeTime, 5);
    w.Label4[0]->setCaption("x");
    w.XfadePosition = 255;
    move(40);
    EXPECT_EQ(w.XfadePosition, 0);
    move(200);
    EXPECT_EQ(w.XfadePosition, 255);
    EXPECT_EQ(w.BankALevel, 255);
    EXPECT_EQ(w.OutputLevels[1], 100);
    EXPECT_EQ(readout(), "x");
}

TEST_F(Crossfader, RefusedWhileLockedOrInSinglePresetMode) {
    struct Case {
        const char* what;
        void (*set)(Lumivor&);
    };
    const Case cases[] = {
        {"programme writes faders", [](Lumivor& l) { l.FaderLock = 1; }},
        {"desk busy", [](Lumivor& l) { l.BusyLock = 1; }},
        {"single-preset mode", [](Lumivor& l) { l.SinglePresetMode = 1; }},
        {"chase with a fade time",
         [](Lumivor& l) {
             l.ChaseState = 1;
             l.FadeTime = 3;
         }},
    };
    // SetUp runs again before each case, so every refusal starts with A fully live. A halfway move
    // must leave bank A at 255 and the position at 0.
    for (const Case& k : cases) {
        SetUp();
        k.set(w);
        move(128);
        EXPECT_EQ(w.BankALevel, 255) << k.what;
        EXPECT_EQ(w.XfadePosition, 0) << k.what;
        EXPECT_EQ(w.OutputLevels[1], 100) << k.what;
        w.FaderLock = w.BusyLock = 0;
        w.ChaseState = 0;
        w.FadeTime = 0;
    }
}

} // namespace
