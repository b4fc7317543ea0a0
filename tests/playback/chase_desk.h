#pragma once

// A started console in single-preset mode (see RecallDesk) with helpers for
// the chase keys: defining a chase in the chase file, pressing a chase key,
// reading the chase file back.

#include "recall_desk.h"

#include <QFile>

#include <array>

struct ChaseDesk : RecallDesk {
    static constexpr std::int16_t Left = PictureKey::LeftButton;
    static constexpr std::int16_t Right = PictureKey::RightButton;

    // Stores chase n in the table and in the chase file, as a full start reads it.
    void define(int n, int beginPage, int beginSub, int endPage, int endSub, int rate = 1) {
        w.ChaseBeginPage[n] = static_cast<std::int16_t>(beginPage);
        w.ChaseBeginSub[n] = static_cast<std::int16_t>(beginSub);
        w.ChaseEndPage[n] = static_cast<std::int16_t>(endPage);
        w.ChaseEndSub[n] = static_cast<std::int16_t>(endSub);
        w.ChaseRate[n] = static_cast<std::int16_t>(rate);
        w.WriteChaseFile();
        w.ReadChaseFile();
    }

    void press(int i, std::int16_t button) {
        w.ChaseBtn_MouseDown(static_cast<std::int16_t>(i), button, 0, 1, 1);
        w.ChaseBtn_MouseUp(static_cast<std::int16_t>(i), button, 0, 1, 1);
    }

    // The five values of chase n as the chase file holds them.
    std::array<int, 5> filed(int n) {
        QFile f(w.ChaseFileName);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        const QList<QByteArray> v = lines.value(n - 1).trimmed().split(',');
        std::array<int, 5> out{};
        for (int k = 0; k < 5; ++k)
            out[k] = v.value(k).toInt();
        return out;
    }

    int face(int i) const { return w.ChaseBtn[i]->Picture(); }
    // Moves the virtual clock by one chase-timer interval.
    void tick() { sim.clock().advance(w.ChaseTimer->intervalMs()); }
};
