// The submaster recall engine. A recall or release moves the free channels
// (no key, joystick or link of their own and no manual preset level) in two
// halves: the first loads what is on stage into side A and the targets into
// side B and moves the output there (a cut, or a timed fade); the second
// loads the targets into side A and cuts back to it. Between transitions side
// A therefore always holds what stands on stage, which is what the submaster
// faders and the flash keys work from.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"

#include <QColor>

#include <cmath>

namespace {

bool validSubmaster(std::int32_t s) {
    return s >= 1 && s <= SubmasterCount;
}

bool validPage(std::int32_t p) {
    return p >= 1 && p <= PageCount;
}

std::int32_t storedRow(const ConsoleState& s) {
    return (s.ActivePage - 1) * SubmasterCount + s.ActiveSubM;
}

bool freeChannel(const ConsoleState& s, int c) {
    return s.ChannelState[c] == ChannelFree && s.PresetA[c] == 0;
}

std::int32_t nearest(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// What submaster sub of row gives channel c, before rounding.
double submasterLevel(const ConsoleState& s, std::int32_t row, std::int32_t sub, int c) {
    return static_cast<double>(s.ShowMemory[row][c] * s.SubLevels[sub]) / 255.0;
}

// Highest takes precedence: the submaster wins only above the preset mix.
bool submasterWins(const ConsoleState& s, std::int32_t row, std::int32_t sub, int c) {
    return submasterLevel(s, row, sub, c) > s.PresetMix[c];
}

std::int32_t target(const ConsoleState& s, std::int32_t row, std::int32_t sub, int c) {
    return submasterWins(s, row, sub, c) ? nearest(submasterLevel(s, row, sub, c)) : s.PresetMix[c];
}

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

void unlock(ConsoleState& s) {
    s.BusyLock = 0;
    s.FaderLock = 0;
    s.SubFadeRunning = 0;
}

void freeLinkedChannels(ConsoleState& s) {
    for (int c = 1; c <= ChannelCount; ++c)
        if (s.ChannelState[c] == ChannelLinked) s.ChannelState[c] = ChannelFree;
}

// A cut shows the manual preset on the bank faders again; the bank handlers
// ignore these writes under the locks.
void banksToPreset(Lumivor& w) {
    for (int i = 1; i <= 16; ++i) {
        w.BancoB[i]->letValue(255 - w.PresetA[w.ChannelOffset + i + 16]);
        w.BancoA[i]->letValue(255 - w.PresetA[w.ChannelOffset + i]);
    }
}

void banksFromEditBuffer(Lumivor& w) {
    for (int i = 1; i <= 16; ++i) {
        w.BancoA[i]->letValue(w.EditBuffer[w.ChannelOffset + i]);
        w.BancoB[i]->letValue(w.EditBuffer[w.ChannelOffset + i + 16]);
    }
}

} // namespace

void Lumivor::SubMCmd_Click(std::int16_t Index) {
    if (!validSubmaster(Index)) return;
    if (BusyLock == 1 || XfadeRunning == 1 || ChaseState == 1 || SinglePresetMode != 1 || SubFlashMode == 1)
        return;

    // The grand master enters when the recall computes the level again.
    SubLevels[Index] = nearest((255 - SubM[Index]->Value()) * SubMasterLevel / 255.0);
    // Link mode needs the submaster at full.
    if (SubLevels[Index] < 255 && AssignSub == 1) SottoMast_Click();
    if (MasterB->Value() > 0) MasterB->letValue(0);
    SubFadeRunning = 1;

    if (ChaseState == 3 || ChaseState == 2) {
        // The key names a chase's begin or end instead; nothing is recalled.
        ChasePickSub(Index);
        return;
    }

    BusyLock = 1;
    FaderLock = 1;
    Label1->setCaption(QString::number(Index));
    SubFadeFrom = 255 - LiveMemory;
    SubFadeStep = 0;
    SubFadeSeconds = 0;
    ActiveSubM = Index;
    ReturnSub = Index;

    const platform::AbortWatch abort;
    if (SubOn[Index] == 0) {
        FadeInSub();
        if (abort.raised()) return;
        if (AssignSub == 1 && SinglePresetMode == 1) {
            // Link stayed on for a submaster at full: hand it to the new one. Link is
            // off until the key's own switch-on path (if it may) puts it on again.
            AssignSub = 0;
            LinkActive = 0;
            SottoMast_Click();
            // Refused (its submaster or master not at full, or programming): link mode
            // has ended, and as at the link key's own switch-off no channel stays
            // linked (a programming load keeps them) and the keys show it.
            if (AssignSub == 0) {
                freeLinkedChannels(*this);
                SottoMast->setPicture(LampOff);
                PageChoise_Click(ChannelGroup);
            }
        }
        if (validSubmaster(ActiveSubM) && validPage(ActivePage)) {
            const std::int32_t row = storedRow(*this);
            for (int c = 1; c <= ChannelCount; ++c)
                ShowMemory[ShowRecallRow][c] = ShowMemory[row][c];
        }
    } else {
        ReleaseSub();
        if (abort.raised()) return;
        for (int c = 1; c <= ChannelCount; ++c)
            ShowMemory[ShowRecallRow][c] = 0;
    }
}

void Lumivor::SelectSub(std::int16_t Index) {
    if (!validSubmaster(Index)) return;
    if (XfadeRunning == 1 || SubFlashMode == 1 || SubFadeRunning == 1) return;

    SubFadeRunning = 1;
    BusyLock = 1;
    FaderLock = 1;
    Label1->setCaption(QString::number(Index));
    SubFadeFrom = 255 - LiveMemory;
    SubFadeStep = 0;
    SubFadeSeconds = 0;
    ActiveSubM = Index;
    if (SubOn[Index] == 0)
        FadeInSub();
    else
        ReleaseSub();
}

void Lumivor::FadeInSub() {
    // A chase standing on no submaster has nothing to recall; the desk must
    // not stay locked for it.
    if (!validSubmaster(ActiveSubM) || !validPage(ActivePage)) {
        unlock(*this);
        return;
    }
    const std::int32_t sub = ActiveSubM;
    const std::int32_t row = storedRow(*this);

    if (SubTimer == 1 && ProgramMode == 0) Tempor->letValue(ShowMemory[row][ShowFadeTimeColumn]);

    SubOn[sub] = 1;
    for (int s = 1; s <= SubmasterCount; ++s) {
        if (s == sub) continue;
        SubOn[s] = 0;
        SubMCmd[s]->setPicture(LampOff);
    }

    if (ProgramMode == 1) {
        // Programming: the submaster goes into the edit buffer, the output and
        // the bank faders at once.
        for (int c = 1; c <= ChannelCount; ++c) {
            EditBuffer[c] = 255 - ShowMemory[row][c];
            OutputLevels[c] = static_cast<std::uint8_t>(nearest((255 - EditBuffer[c]) * GrandMaster / 255.0));
        }
        Tempor->letValue(ShowMemory[row][ShowFadeTimeColumn]);
        banksFromEditBuffer(*this);
        unlock(*this);
        return;
    }

    if (ChaseState == 0 && FadeTime == 0) Label4[0]->setCaption(QString::number(SubFadeSeconds));
    LabelsOn();
    SubMCmd[sub]->setPicture(LampOn);
    const std::int32_t faderLevel = (255 - SubM[sub]->Value()) * SubMasterLevel;
    SubLevels[sub] = nearest(faderLevel / 255.0 * GrandMaster / 255.0);
    // A submaster at zero still plays at the lowest level.
    if (SubLevels[sub] == 0) SubLevels[sub] = 1;
    if (FadeTime == 0) banksToPreset(*this);
    freeLinkedChannels(*this);

    for (int c = 1; c <= ChannelCount; ++c) {
        if (!freeChannel(*this, c)) continue;
        MemoryA[c] = OutputLevels[c];
        MemoryB[c] = target(*this, row, sub, c);
        SubMix[c] = static_cast<std::int16_t>(nearest(submasterLevel(*this, row, sub, c)));
    }
    LiveMemory = 255;
    const platform::AbortWatch abort;
    const bool timed = FadeTime > 0;
    StartSubTransition();
    // A console reset during the fade has set the whole desk afresh.
    if (abort.raised()) return;

    SavedFadeTime = FadeTime;
    FadeTime = 0;
    for (int c = 1; c <= ChannelCount; ++c) {
        if (!freeChannel(*this, c)) continue;
        const bool wins = submasterWins(*this, row, sub, c);
        MemoryA[c] = target(*this, row, sub, c);
        MemoryB[c] = OutputLevels[c];
        if (wins) {
            EditBuffer[c] = 255 - ShowMemory[row][c];
            SubMix[c] = ShowMemory[row][c];
        } else {
            EditBuffer[c] = 255 - PresetMix[c];
        }
    }
    LiveMemory = 0;
    StartSubTransition();
    FadeTime = SavedFadeTime;
    HiResTimer1->setEnabled(false);
    HiResTimer3->setEnabled(false);

    if (ChaseState == 0) {
        paint(Label2[51], LegendOff);
        paint(Label116, LegendOff);
    }
    unlock(*this);
    if (timed) PutBackRefusedSubmasterFaders();
    if (ChaseState == 0) {
        LabelsOff();
        if (SinglePresetMode == 1) paint(Label2[26], LegendOff);
    }

    if (ChaseRestore == 1) {
        // The recall of a chase stop: back to where the desk stood before the chase.
        ChaseRestore = 0;
        if (PreChaseSub > 0) {
            PageBtn_Click(PreChasePage);
            SubMCmd_Click(PreChaseSub);
        } else if (validSubmaster(ActiveSubM)) {
            SubOn[ActiveSubM] = 1;
            SubMCmd_Click(ActiveSubM);
            PageBtn_Click(1);
        }
        PreChaseSub = 0;
        PreChasePage = 0;
    }

    if (MasterB->Value() > 0 && AssignSub == 1) MasterB->letValue(0);
}

void Lumivor::ReleaseSub() {
    if (!validSubmaster(ActiveSubM) || !validPage(ActivePage)) {
        unlock(*this);
        return;
    }
    const std::int32_t sub = ActiveSubM;
    const std::int32_t row = storedRow(*this);

    if (AssignSub == 1) {
        // Releasing the linked submaster ends link mode, and with it the hold on its channels.
        AssignSub = 0;
        LinkActive = 0;
        SottoMast->setPicture(LampOff);
        // A recall that kept link mode on (a chase step) freed its channels
        // without repainting their keys: they go dark with the linked ones.
        for (int k = 1; k <= 32; ++k) {
            const std::int32_t c = ChannelOffset + k;
            if (c < 1 || c > ChannelCount) continue;
            const bool linkFace = ChannelState[c] == ChannelFree && AllLight[k]->Picture() == ChannelKeySub;
            if (ChannelState[c] != ChannelLinked && !linkFace) continue;
            AllLight[k]->setPicture(ChannelKeyOff);
            paint(EtichA[k], LegendOff);
        }
        freeLinkedChannels(*this);
    }
    paint(Label2[51], LegendDimmed);
    paint(Label116, LegendDimmed);
    SubOn[sub] = 0;
    SubMCmd[sub]->setPicture(LampOff);
    // With memo time the release fades with the released submaster's own time.
    if (SubTimer == 1 && ProgramMode == 0) Tempor->letValue(ShowMemory[row][ShowFadeTimeColumn]);

    if (ProgramMode == 1) {
        // Programming: a second press clears the edit.
        for (int c = 1; c <= ChannelCount; ++c) {
            EditBuffer[c] = 255;
            OutputLevels[c] = 0;
        }
        Tempor->letValue(0);
        for (int i = 1; i <= 16; ++i) {
            BancoA[i]->letValue(255);
            BancoB[i]->letValue(255);
        }
        unlock(*this);
        return;
    }

    Label4[0]->setCaption(QString::number(SubFadeSeconds));
    LabelsOn();
    if (FadeTime == 0) banksToPreset(*this);
    freeLinkedChannels(*this);

    for (int c = 1; c <= ChannelCount; ++c) {
        SubMix[c] = 0;
        if (!freeChannel(*this, c)) continue;
        MemoryA[c] = OutputLevels[c];
        MemoryB[c] = PresetMix[c];
    }
    LiveMemory = 255;
    const platform::AbortWatch abort;
    const bool timed = FadeTime > 0;
    StartSubTransition();
    if (abort.raised()) return;

    SavedFadeTime = FadeTime;
    FadeTime = 0;
    for (int c = 1; c <= ChannelCount; ++c) {
        if (!freeChannel(*this, c)) continue;
        MemoryA[c] = PresetMix[c];
        MemoryB[c] = OutputLevels[c];
        EditBuffer[c] = submasterWins(*this, row, sub, c) ? 255 : 255 - PresetMix[c];
    }
    LiveMemory = 0;
    StartSubTransition();
    FadeTime = SavedFadeTime;
    ActiveSubM = 0;
    if (ChaseState == 0) ReturnSub = 0;
    Label1->setCaption(QString());
    HiResTimer1->setEnabled(false);
    HiResTimer3->setEnabled(false);
    unlock(*this);
    if (timed) PutBackRefusedSubmasterFaders();
    if (ChaseState == 0) {
        LabelsOff();
        paint(Label2[26], LegendDimmed);
    }
}
