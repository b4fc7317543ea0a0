#pragma once

// A started console in single-preset mode on page 1 with every master and
// submaster fader at full and fade time 0, plus a few stored submasters.

#include "../surface/desk.h"

#include <initializer_list>
#include <utility>

struct RecallDesk : Desk {
    void SetUp() override {
        w.Form_Load();
        ASSERT_EQ(w.SinglePresetMode, 1);
        ASSERT_EQ(w.ActivePage, 1);
        w.Master->letValue(0);
        w.RegMaster->letValue(0);
        for (int i = 1; i <= SubmasterCount; ++i)
            w.SubM[i]->letValue(0);
        w.Tempor->letValue(0);
        w.Grad = 2;
    }

    // Stores channel levels of submaster sub of page.
    void store(int page, int sub, std::initializer_list<std::pair<int, int>> levels, int seconds = 0) {
        auto& row = w.ShowMemory[(page - 1) * SubmasterCount + sub];
        for (auto [c, l] : levels)
            row[c] = static_cast<std::int16_t>(l);
        row[ShowFadeTimeColumn] = static_cast<std::int16_t>(seconds);
    }

    void click(int sub) { w.SubMCmd_Click(static_cast<std::int16_t>(sub)); }
    int out(int c) const { return w.OutputLevels[c]; }
};
