// The mouse wheel over the faders: which fader a pointer position hits, how the
// rotation moves it, the moves that are dropped, and the real wheel path from
// a Qt wheel event over each fader.

#include "desk.h"

#include "console/wheelcatcher.h"

#include <QApplication>
#include <QWheelEvent>

#include <limits>
#include <map>
#include <vector>

namespace {

struct Wheel : Desk {
    // Counts every Scroll raised, by fader name.
    std::map<QString, int> scrolls;

    std::vector<Scroller*> allFaders() const {
        std::vector<Scroller*> all;
        for (int i = 1; i <= 16; ++i) {
            all.push_back(w.BancoA[i]);
            all.push_back(w.BancoB[i]);
        }
        for (int i = 1; i <= SubmasterCount; ++i)
            all.push_back(w.SubM[i]);
        for (Scroller* f :
             {w.MasterA, w.MasterB, w.RegMaster, w.FlashMaster, w.Master, w.Transfer, w.TransferNew})
            all.push_back(f);
        return all;
    }

    void countScrolls() {
        for (Scroller* f : allFaders())
            QObject::connect(f, &Scroller::Scroll, f, [this, f](int16_t) { ++scrolls[f->objectName()]; });
    }

    void roll(std::int32_t x, std::int32_t y, std::int32_t r) { w.WheelCatcher1_MouseWheel(0, r, x, y, 0); }
};

TEST_F(Wheel, EachZoneMovesItsOwnFaderAndNoOther) {
    struct Case {
        std::int32_t x, y;
        std::int16_t mode;
        const char* fader; // nullptr: nothing is hit
    };
    const Case cases[] = {
        {1300, 1000, 0, "BancoA(3)"},    {315, 1000, 0, "BancoA(1)"},
        {660, 1000, 0, "BancoA(1)"}, // both edges of column 1
        {314, 1000, 0, nullptr},         {661, 1000, 0, nullptr},
        {315, 210, 0, "BancoA(1)"},      {315, 2685, 0, "BancoA(1)"}, // both edges of the row
        {315, 209, 0, nullptr},          {315, 3000, 0, nullptr},     // between bank A and bank B
        {4454, 1000, 0, nullptr},        {4455, 1000, 0, "BancoA(9)"},
        {8160, 1000, 0, "BancoA(16)"},   {8595, 1000, 0, "MasterA"},
        {9600, 1000, 0, "TransferNew"},  {9600, 1000, 1, "Transfer"},
        {9600, 1000, 2, nullptr}, // no crossfader for an unknown mode
        {315, 3420, 0, "BancoB(1)"},     {8940, 5895, 0, "MasterB"},
        {9600, 4000, 0, nullptr},        {9600, 7000, 0, "SubM(19)"},
        {9500, 7000, 0, nullptr}, // the gap between 18 and 19
        {11955, 6645, 0, "SubM(24)"},    {13065, 9120, 0, "RegMaster"},
        {14190, 7000, 0, "FlashMaster"}, {14625, 7000, 0, "Master"},
        {14971, 7000, 0, nullptr},       {315, 9121, 0, nullptr},
        {-315, 1000, 0, nullptr},        {315, -1000, 0, nullptr},
    };
    countScrolls();
    for (const Case& k : cases) {
        for (Scroller* f : allFaders())
            f->letValue(100);
        scrolls.clear();
        w.SinglePresetMode = k.mode;
        roll(k.x, k.y, 2);
        for (Scroller* f : allFaders()) {
            const bool hit = k.fader && f->objectName() == QLatin1String(k.fader);
            EXPECT_EQ(f->Value(), hit ? 98 : 100) << k.x << "," << k.y << " " << f->objectName();
            EXPECT_EQ(scrolls[f->objectName()], hit ? 1 : 0) << k.x << "," << k.y << " " << f->objectName();
        }
    }
}

TEST_F(Wheel, RotationSubtractsAndMovesPastTheEndsAreDropped) {
    struct Case {
        int value;
        std::int32_t rotation;
        int after;
        int scrolls;
    };
    const Case cases[] = {
        {100, 2, 98, 1},
        {1, 2, 1, 0},
        {0, 1, 0, 0},
        {255, -1, 255, 0},
        {100, 0, 100, 1},
        {100, -155, 255, 1},
        {0, -255, 255, 1},
        {255, 255, 0, 1},
        {100, std::numeric_limits<std::int32_t>::min(), 100, 0},
        {100, std::numeric_limits<std::int32_t>::max(), 100, 0},
    };
    countScrolls();
    for (const Case& k : cases) {
        w.FlashMaster->letValue(k.value);
        scrolls.clear();
        roll(13845, 7000, k.rotation);
        EXPECT_EQ(w.FlashMaster->Value(), k.after) << k.value << " " << k.rotation;
        EXPECT_EQ(scrolls[QStringLiteral("FlashMaster")], k.scrolls) << k.value << " " << k.rotation;
    }
}

TEST_F(Wheel, TheMovedFaderRunsItsHandlerAsAfterADrag) {
    twoPreset();
    w.BancoA[3]->letValue(100);
    roll(1300, 1000, 2);
    EXPECT_EQ(w.BancoA[3]->Value(), 98);
    EXPECT_EQ(w.PresetA[3], 157);
    EXPECT_EQ(w.OutputLevels[3], 157);
    EXPECT_EQ(tag(), "3");

    // A locked desk refuses the level, yet the fader takes the position.
    w.BusyLock = 1;
    roll(1300, 1000, 7);
    EXPECT_EQ(w.BancoA[3]->Value(), 91);
    EXPECT_EQ(w.PresetA[3], 157);
    w.BusyLock = 0;

    // The crossfader of two-preset mode, even while it is hidden.
    w.TransferNew->hide();
    roll(9600, 1000, -55);
    EXPECT_EQ(w.TransferNew->Value(), 55);
    EXPECT_EQ(w.BankALevel, 200);
    EXPECT_EQ(w.BankBLevel, 55);
}

TEST_F(Wheel, AQtWheelEventOverAFaderMovesThatFader) {
    // Every zone matches the fader placed on it: a notch at a fader's centre moves it by one.
    for (std::int16_t mode : {0, 1}) {
        w.SinglePresetMode = mode;
        for (Scroller* f : allFaders()) {
            if (f == (mode == 1 ? w.TransferNew : w.Transfer)) continue; // the other mode's crossfader
            f->letValue(100);
            const QPointF centre(f->width() / 2.0, f->height() / 2.0);
            QWheelEvent notch(centre, f->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f, &notch);
            EXPECT_EQ(f->Value(), 99) << f->objectName() << " mode " << mode;
        }
    }
}

// While the console's window is disabled (the submaster editor is open) it takes
// no mouse input: the wheel over a fader moves nothing, and no notch is kept for later.
TEST_F(Wheel, ADisabledConsoleTakesNoWheel) {
    Scroller* f = w.BancoA[3];
    f->letValue(100);
    const int level = w.PresetA[3];
    const QPointF centre(f->width() / 2.0, f->height() / 2.0);
    QWheelEvent notch(centre, f->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    w.setEnabled(false);
    QApplication::sendEvent(f, &notch);
    EXPECT_EQ(f->Value(), 100);
    EXPECT_EQ(w.PresetA[3], level);
    w.setEnabled(true);
    QApplication::sendEvent(f, &notch);
    EXPECT_EQ(f->Value(), 99) << "one notch, the one given now";
}

} // namespace
