#pragma once

// A console on the simulated services, never shown, in a known state: the
// masters full, the crossfade on preset A, fade times 0, channel group 1.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "platform/simulatedservices.h"
#include "tests/support/colours.h"
#include "tests/support/printers.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

struct Desk : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();
    Lumivor& w = *console;

    void masters() {
        w.Grad = 1;
        w.GrandMaster = w.MasterHold = 255;
        w.MasterALevel = w.MasterBLevel = 255;
        w.SubMasterLevel = 255;
        w.MemoryFadeA = 255;
        w.MemoryFadeB = 0;
        for (int c = 1; c <= ChannelCount; ++c)
            w.EditBuffer[c] = w.EditBufferB[c] = 255;
    }

    // Two-preset mode, preset A live, crossfader at the top, A/B time 0.
    void twoPreset() {
        masters();
        w.SinglePresetMode = 0;
        w.BankALevel = 255;
        w.BankBLevel = 0;
        w.XfadePosition = 0;
        w.TransferPosition = 255;
        w.XfadeFrom = 255;
        w.FaderLock = 1;
        w.TransferNew->letValue(0);
        w.FaderLock = 0;
        w.Tempor->letValue(0);
        w.PageChoise_Click(1);
    }

    // Single-preset mode: the 32 bank faders form one preset.
    void singlePreset() {
        masters();
        w.SinglePresetMode = 1;
        w.BankALevel = 255;
        w.BankBLevel = 0;
        w.TransferPosition = 255;
        w.Tempor->letValue(0);
        w.PageChoise_Click(1);
    }

    static QColor fore(const Legend* l) { return l->ForeColor(); }
    static QString caption(const Legend* l) { return l->Caption(); }
    QString readout() const { return w.Label4[0]->Caption(); }
    QString tag() const { return w.Label2[43]->Caption(); }
};
