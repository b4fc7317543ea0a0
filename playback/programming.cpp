// Submaster programming. In programming mode the 32 bank faders edit the
// channel levels of submaster ActiveSubM of ActivePage, and the output
// carries that edit alone. The store key writes what is on stage and the fade
// time into the submaster and moves on to the next one; the delete key
// removes it and moves the following submasters of its page up; the clear key
// empties it; the erase key empties the whole show memory after asking.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/messagebox.h"
#include "playback/stepping.h"

#include <algorithm>
#include <cmath>

namespace {

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

// The show-memory row of the submaster being edited, or 0 when there is none.
int editedRow(const Lumivor& w) {
    if (w.ActivePage < 1 || w.ActivePage > PageCount) return 0;
    if (w.ActiveSubM < 1 || w.ActiveSubM > SubmasterCount) return 0;
    return (w.ActivePage - 1) * SubmasterCount + w.ActiveSubM;
}

std::uint8_t scaledByGrandMaster(std::int32_t level, std::int32_t grandMaster) {
    const double v = static_cast<double>(level * grandMaster) / 255.0;
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// Legends whose function programming mode switches off (teal on entry, grey on exit).
void paintSwitchedOff(Lumivor& w, QRgb colour) {
    for (Legend* l : {w.Label2[47], w.Label116, w.Label2[22], w.Label2[42], w.Label2[32], w.Label2[51],
                      w.Label2[57], w.Label2[29], w.Label2[30], w.Label2[59]})
        paint(l, colour);
    for (int k = 1; k <= ChaseCount; ++k)
        paint(w.Label8[k], colour);
}

// Legends of the keys that work only in programming mode (grey on entry, teal on exit).
void paintProgrammingKeys(Lumivor& w, QRgb colour) {
    for (Legend* l : {w.Label2[25], w.Label2[23], w.Label10, w.Label2[28], w.Label2[24]})
        paint(l, colour);
}

// Gives every channel that is not free back, through the key operation of its
// state. A key operation addresses a channel through its key in the group the
// bank shows; a channel of the other group is reached through the key it has
// in its own group, and the shown keys are repainted afterwards.
void releaseChannels(Lumivor& w) {
    const std::int32_t shownOffset = w.ChannelOffset;
    bool hiddenReleased = false;
    for (int c = 1; c <= ChannelCount; ++c) {
        if (w.ChannelState[c] == ChannelFree) continue;
        const bool shown = c > shownOffset && c <= shownOffset + 32;
        if (!shown) {
            w.ChannelOffset = (c - 1) / 32 * 32;
            hiddenReleased = true;
        }
        const auto key = static_cast<std::int16_t>(c - w.ChannelOffset);
        if (w.ChannelState[c] == ChannelOn) w.KeyOnOffWide(key);
        if (w.ChannelState[c] == ChannelLinked) w.KeySubAssign(key);
        if (w.ChannelState[c] == ChannelPan) w.KeyPanWide(key);
        if (w.ChannelState[c] == ChannelTilt) w.KeyTiltWide(key);
        w.ChannelOffset = shownOffset;
    }
    if (!hiddenReleased) return;
    for (int k = 1; k <= 32; ++k) {
        const int c = shownOffset + k;
        if (c >= 1 && c <= ChannelCount) w.ShowChannelKey(static_cast<std::int16_t>(k), w.ChannelState[c]);
    }
}

// The bank faders show the edit; their handlers must not take these writes.
void showEditOnFaders(Lumivor& w) {
    w.FaderLock = 1;
    for (int i = 1; i <= 16; ++i) {
        const int a = w.ChannelOffset + i, b = w.ChannelOffset + 16 + i;
        if (a >= 1 && a <= ChannelCount) w.BancoA[i]->letValue(w.EditBuffer[a]);
        if (b >= 1 && b <= ChannelCount) w.BancoB[i]->letValue(w.EditBuffer[b]);
    }
    w.FaderLock = 0;
}

void enterProgramming(Lumivor& w, int row) {
    if (w.SubTimer == 1) {
        w.SubTimer = 0;
        w.MemoTime->setPicture(LampOff);
        w.ProgramMemoTimeOff = 1;
    }

    // At most one key mode is on.
    if (w.AssignOnOff == 1) w.OnOffBtn_Click();
    if (w.AssignSolo == 1) w.Solo_Click();
    if (w.AssignPan == 1) w.Pan_Click();
    if (w.AssignTilt == 1) w.Tilt_Click();
    if (w.AssignSub == 1) w.SottoMast_Click();

    w.ProgramMode = 1;
    releaseChannels(w);

    // Only the flag and the face: the flash key's own switch-off is not wanted here.
    if (w.SubFlashMode == 1) {
        w.SubFlashMode = 0;
        w.SubFlash->setPicture(LampOff);
    }

    w.MemoModeBtn->setPicture(LampOn);
    w.NextBtn->setPicture(FrameOff);
    paint(w.Label2[26], LegendOn);
    paintProgrammingKeys(w, LegendOff);
    paintSwitchedOff(w, LegendDimmed);

    w.ProgramEntryFadeTime = w.FadeTime;

    // The manual preset goes; the output carries the stored submaster alone.
    for (std::int16_t c = 1; c <= ChannelCount; ++c) {
        w.PresetA[c] = 0;
        w.PresetB[c] = 0;
        w.MixPresets(c);
        w.EditBuffer[c] = 255 - w.ShowMemory[row][c];
        w.OutputLevels[c] = scaledByGrandMaster(255 - w.EditBuffer[c], w.GrandMaster);
    }
    w.Tempor->letValue(w.ShowMemory[row][ShowFadeTimeColumn]);
    showEditOnFaders(w);
}

void leaveProgramming(Lumivor& w) {
    w.ProgramMode = 0;
    w.Tempor->letValue(0);
    w.FadeTime = 0;

    w.MemoModeBtn->setPicture(LampOff);
    w.NextBtn->setPicture(FrameOff);
    paint(w.Label2[26], LegendOff);
    paintProgrammingKeys(w, LegendDimmed);
    paintSwitchedOff(w, LegendOff);

    if (w.ProgramMemoTimeOff == 1) {
        w.MemoTime_Click();
        w.ProgramMemoTimeOff = 0;
    }

    // The edited submaster is recalled as usual: a cut, or with memo time back
    // on a fade of its stored time, which ends before the time is given back.
    w.ProgramReselectSub = w.ActiveSubM;
    w.SubOn[w.ActiveSubM] = 0;
    w.SubMCmd_Click(w.ProgramReselectSub);
    w.ProgramReselectSub = 0;

    w.Tempor->letValue(static_cast<std::int16_t>(w.ProgramEntryFadeTime));
    w.FadeTime = w.ProgramEntryFadeTime;
}

// The delete, clear and store keys act only in programming mode on a selected submaster.
bool editing(const Lumivor& w) {
    return w.ProgramMode == 1 && w.ActiveSubM >= 1 && editedRow(w) != 0;
}

} // namespace

void Lumivor::MemoModeBtn_Click() {
    if (BusyLock == 1 || ChaseState >= 1 || SinglePresetMode != 1 || ActiveSubM < 1) return;
    const int row = editedRow(*this);
    if (row == 0) return;
    if (ProgramMode == 0)
        enterProgramming(*this, row);
    else if (ProgramMode == 1)
        leaveProgramming(*this);
}

void Lumivor::Memo_MouseDown(std::int16_t Button, std::int16_t, float, float) {
    if (Button != PictureKey::LeftButton || !editing(*this)) return;
    const int row = editedRow(*this);
    LastStoredSub = ActiveSubM;
    LastStoredPage = ActivePage;
    Memo->setPicture(LampOn);
    paint(Label2[25], LegendOn);

    // What is on stage is stored, not the fader positions.
    for (int c = 1; c <= ChannelCount; ++c)
        ShowMemory[row][c] = OutputLevels[c];
    ShowMemory[row][ShowFadeTimeColumn] = static_cast<std::int16_t>(FadeTime);
    ShowDiffersFromFile = 1;
    Tempor->letValue(0);

    // The next submaster is loaded for editing at once.
    stepToNextSubmaster(*this);
}

void Lumivor::Memo_MouseUp(std::int16_t Button, std::int16_t, float, float) {
    if (Button != PictureKey::LeftButton || ProgramMode != 1) return;
    Memo->setPicture(LampOff);
    paint(Label2[25], LegendOff);
}

void Lumivor::MemReset_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (!editing(*this)) return;
    MemReset->setPicture(LampOn);
    paint(Label2[23], LegendOn);

    SavedFadeTime = FadeTime;
    ReselectSub = ActiveSubM;
    FadeTime = 0;

    const int first = (ActivePage - 1) * SubmasterCount;
    for (int col = 1; col <= ShowMemoryColumns; ++col)
        ShowMemory[first + ActiveSubM][col] = 0;
    if (ActiveSubM < SubmasterCount) {
        for (int s = ActiveSubM; s <= SubmasterCount - 1; ++s)
            for (int col = 1; col <= ShowMemoryColumns; ++col)
                ShowMemory[first + s][col] = ShowMemory[first + s + 1][col];
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            ShowMemory[first + SubmasterCount][col] = 0;
    }

    // Two presses of the key: the first clears the edit, the second loads the
    // submaster that moved up into the row. A submaster that is off (its page
    // was changed) would be loaded first and cleared second, leaving an empty
    // edit over a row that is not empty, which the next store would wipe.
    if (ReselectSub >= 1 && ReselectSub <= SubmasterCount) SubOn[ReselectSub] = 1;
    SubMCmd_Click(ReselectSub);
    SubMCmd_Click(ReselectSub);

    // The fader keeps the time the load wrote; the fade time is the one from before.
    FadeTime = SavedFadeTime;
    ShowUnsaved = 1;
    ShowDiffersFromFile = 1;
}

void Lumivor::MemReset_MouseUp(std::int16_t, std::int16_t, float, float) {
    if (!editing(*this)) return;
    MemReset->setPicture(LampOff);
    paint(Label2[23], LegendOff);
}

void Lumivor::SSCommand9_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (!editing(*this)) return;
    const int row = editedRow(*this);
    SSCommand9->setPicture(LampOn);
    paint(Label10, LegendOn);

    for (int c = 1; c <= ChannelCount; ++c) {
        ShowMemory[row][c] = 0;
        EditBuffer[c] = 255;
        OutputLevels[c] = 0;
    }
    ShowMemory[row][ShowFadeTimeColumn] = 0;
    ShowMemory[row][ShowMemoryColumns] = 0;

    // Not under FaderLock: the bank handlers zero the edit of the shown channels.
    // Their yields hold input until all of them are cleared: a group key or another
    // submaster's key arriving there would leave the rest for other channels or another edit.
    {
        const platform::InputHold hold;
        for (int i = 1; i <= 16; ++i) {
            BancoA[i]->letValue(255);
            BancoB[i]->letValue(255);
        }
    }
    ShowUnsaved = 1;
    ShowDiffersFromFile = 1;
}

void Lumivor::SSCommand9_MouseUp(std::int16_t, std::int16_t, float, float) {
    if (!editing(*this)) return;
    SSCommand9->setPicture(LampOff);
    paint(Label10, LegendOff);
}

void Lumivor::MDelete_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (BusyLock == 1 || ProgramMode != 1) {
        MDelete->setPicture(FrameRefused);
        return;
    }
    MDelete->setPicture(FramePressed);
    paint(Label2[28], LegendOn);

    if (platform::Confirmed(EraseQuestion)) {
        ClearShowMemory();
        if (ActiveSubM >= 1 && ActiveSubM <= SubmasterCount) SubMCmd[ActiveSubM]->setPicture(LampOn);
        ClearStageAfterErase();
        Label2[50]->setCaption(QStringLiteral("none"));
        ShowUnsaved = 1;
        ShowDiffersFromFile = 1;
    }
    MDelete->setPicture(FrameOff);
    paint(Label2[28], LegendOff);
}

void Lumivor::MDelete_MouseUp(std::int16_t, std::int16_t, float, float) {
    MDelete->setPicture(FrameOff);
    if (BusyLock == 1 || ProgramMode != 1) return;
    paint(Label2[28], LegendOff);
}
