// The fader synchroniser: every 60 ms it brings the faders and a few legends
// back in step with the console state. Faders of channels that something else
// drives are parked at the bottom, faders whose input the current state
// refuses spring back to their stored positions, and the crossfader that fits
// the mode is shown. Its writes raise the faders' own handlers, which decide
// by the same state whether the write changes a level.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "surface/fadelock.h"

#include <QColor>

namespace {

// Writes a position; one outside the fader's range is refused by the fader
// anyway, so it is skipped rather than stopping the rest of the tick.
void put(Scroller* fader, int value) {
    if (!fader || value < fader->MinNumber() || value > fader->Max()) return;
    fader->letValue(value);
}

void paint(Legend* legend, QRgb colour) {
    if (legend) legend->setForeColor(QColor(colour));
}

bool isChannel(std::int64_t c) {
    return c >= 1 && c <= ChannelCount;
}

// Channels whose output a key or the joystick sets, not the faders.
bool drivenByKey(std::uint8_t state) {
    return state == ChannelOn || state == ChannelPan || state == ChannelTilt;
}

} // namespace

// Writes to the bank faders of driven channels run the bank handler, which
// yields: any input may run there, so every step reads the state as it stands
// when the step runs, never a copy taken earlier in the tick.
void Lumivor::HiResTimer14_Timer() {
    const bool afterLock = HoldFadersOnce == 1;
    HoldFadersOnce = 0;
    const auto single = [this] { return SinglePresetMode == 1; };
    const auto two = [this] { return SinglePresetMode == 0; };
    // The current submaster's fader, or none.
    const auto currentSubFader = [this]() -> Scroller* {
        return ActiveSubM >= 1 && ActiveSubM <= SubmasterCount ? SubM[ActiveSubM] : nullptr;
    };

    // 1. Faders of channels driven by a key or the joystick stand at the bottom.
    // No FaderLock: in programming mode the bank handler stores level 0 for them.
    for (int i = 1; i <= 16; ++i) {
        const std::int64_t c = ChannelOffset + i;
        if (isChannel(c) && drivenByKey(ChannelState[c])) put(BancoA[i], 255);
    }
    for (int i = 1; i <= 16; ++i) {
        const std::int64_t c = single() ? ChannelOffset + 16 + i : ChannelOffset + i;
        if (isChannel(c) && drivenByKey(ChannelState[c])) put(BancoB[i], 255);
    }

    // 2. The B master is the link master in single-preset mode.
    if (two())
        paint(Label2[11], LegendReady);
    else if (single() && AssignSub == 1)
        paint(Label2[11], BusyLock == 1 ? LegendLocked : LegendOff);
    else if (single())
        paint(Label2[11], LegendReady);

    // 3.
    if (single() && ChaseState == 0 && SubFlashMode == 0) {
        paint(Label2[33], LegendOff);
        paint(Label2[34], LegendOff);
    }

    // 4. Free channels that the recalled submaster lights: the handle goes to the
    // bottom (the bank handler ignores exactly these channels).
    if (ProgramMode == 0 && single()) {
        for (int i = 1; i <= 16; ++i) {
            const std::pair<std::int64_t, Scroller*> rows[] = {{ChannelOffset + i, BancoA[i]},
                                                               {ChannelOffset + 16 + i, BancoB[i]}};
            for (const auto& [c, fader] : rows) {
                if (isChannel(c) && ShowMemory[ShowRecallRow][c] >= 1 && ChannelState[c] == ChannelFree &&
                    AssignSub == 0 && PresetA[c] == 0)
                    put(fader, 255);
            }
        }
    }

    // 5. Submasters do not play in two-preset mode: their faders stand parked.
    if (two()) {
        for (int i = 1; i <= SubmasterCount; ++i)
            put(SubM[i], 255 - SubParkLevels[i]);
        put(RegMaster, 255 - SubMasterLevel);
        for (int l : {3, 33, 34})
            paint(Label2[l], LegendReady);
    }

    // 6. Refresh rate: with no interface the fader only shows the period.
    if (Scelta == SceltaNone) {
        paint(Label2[12], LegendReady);
        put(Scroller1, OutputInterval);
    } else if (OutputInterval > 1) {
        paint(Label2[12], LegendOn);
    } else if (OutputInterval == 1) {
        paint(Label2[12], LegendOff);
    }

    // 7. Link mode: the current submaster and the submaster master are frozen while
    // it holds; the link master moves only while both of them stand at full.
    if (single()) {
        if (AssignSub == 0 && currentSubFader()) {
            SubCapture = static_cast<std::int16_t>(currentSubFader()->Value());
            RegCapture = static_cast<std::int16_t>(RegMaster->Value());
            MasterBSilent = 1;
            if (MasterB->Value() > 0) put(MasterB, MasterBCapture);
            paint(Label2[3], LegendOff);
            MasterBSilent = 0;
        }
        if (AssignSub == 1) {
            if (Scroller* sub = currentSubFader()) put(sub, SubCapture);
            put(RegMaster, RegCapture);
            MasterBCapture = static_cast<std::int16_t>(MasterB->Value());
            paint(Label2[3], LegendReady);
        }
        if (AssignSub == 0 && BusyLock == 0 && currentSubFader() && ChaseState == 0) {
            if (RegMaster->Value() > 0 || currentSubFader()->Value() > 0) {
                paint(Label2[51], LegendReady);
                MasterBSilent = 1;
                put(MasterB, MasterBCapture);
                MasterBSilent = 0;
            } else {
                if (ProgramMode == 0) paint(Label2[51], LegendOff);
                MasterBCapture = static_cast<std::int16_t>(MasterB->Value());
            }
        }
        if (AssignSub == 0 || ActiveSubM == 0) {
            MasterBSilent = 1;
            put(MasterB, 255 - MasterBLevel);
            MasterBSilent = 0;
        }
        if (AssignSub == 0) paint(Label2[3], LegendOff);
    }

    // 8. With no chase the rate fader shows the current rate.
    if (ChaseState == 0) put(Rate, CurrentChaseRate);

    // 9. The grand master holds its level during a timed fade and in blackout.
    if (TimedFadeRunning(*this)) {
        put(Master, 255 - MasterHold);
        paint(Label2[5], LegendLocked);
        paint(Label2[27], LegendLocked);
    } else if (Blackout != 0) {
        paint(Label2[27], LegendOn);
        paint(Label2[5], LegendLocked);
        put(Master, 255 - MasterHold);
    } else {
        paint(Label2[5], LegendOff);
        paint(Label2[27], LegendOff);
        // A move refused in the fade's last moments is put back at the first tick after it.
        if (afterLock && Master->Value() != 255 - MasterHold) put(Master, 255 - MasterHold);
    }

    // 10. Submaster faders hold their accepted positions while the desk is busy
    // and while a chase steps with a fade time (chases fade with FadeTime). A move
    // refused just before the lock ended is put back at the first tick after it.
    if (BusyLock == 1 || (ChaseState == 1 && FadeTime >= 1)) {
        for (int i = 1; i <= SubmasterCount; ++i)
            put(SubM[i], SubPositions[i]);
        put(RegMaster, SubPositions[SubmasterCount + 1]);
    } else if (afterLock) {
        PutBackRefusedSubmasterFaders();
    }

    // 11. Both crossfaders follow the crossfade position; the manual one silently. So
    // does the first tick after a lock: a fade whose time went to 0 while it ran left
    // the manual crossfader where the last locked tick put it, between its ends.
    if (BusyLock == 1 || XfadeTime >= 1 || single() || (ChaseState == 1 && FadeTime >= 1) || afterLock) {
        put(Transfer, 255 - TransferPosition);
        FaderLock = 1;
        put(TransferNew, 255 - TransferPosition);
        FaderLock = 0;
    }

    // 12. Single-preset mode shows the display crossfader at the top.
    if (single()) {
        put(Transfer, 0);
        if (ActiveSubM == 0) {
            MasterBSilent = 1;
            put(MasterB, 255 - MasterBLevel);
            MasterBSilent = 0;
        }
        Transfer->show();
        TransferNew->hide();
        paint(Label2[46], LegendReady);
        paint(Label2[3], LegendOff);
    }

    // 13. A locked desk holds the bank faders and the A and B masters; so does the
    // first tick after the lock, for a move refused in its last moments.
    const bool locked = BusyLock == 1 || (ChaseState == 1 && FadeTime > 0);
    const auto crossfaderReady = [&] { return single() || (two() && XfadeTime > 0); };
    // Once unlocked, the faders of driven channels stay parked (step 1).
    const auto holdFaders = [&] {
        const auto show = [&](Scroller* fader, std::int64_t c,
                              const Array1<std::int16_t, ChannelCount>& preset) {
            if (isChannel(c) && (locked || !drivenByKey(ChannelState[c]))) put(fader, 255 - preset[c]);
        };
        FaderLock = 1;
        put(MasterA, 255 - MasterALevel);
        put(MasterB, 255 - MasterBLevel);
        for (int i = 1; i <= 16; ++i) {
            const std::int64_t a = ChannelOffset + i;
            if (single() && AssignSub != 1) {
                show(BancoB[i], ChannelOffset + 16 + i, PresetA);
                show(BancoA[i], a, PresetA);
            } else if (two()) {
                show(BancoB[i], a, PresetB);
                show(BancoA[i], a, PresetA);
            }
        }
        FaderLock = 0;
    };
    if (!locked) {
        if (XfadeTime == 0) {
            if (two()) {
                Transfer->hide();
                TransferNew->show();
            }
            // Step 14 paints it ready again: painting it off in between would
            // repaint the legend (and the desk behind it) on every idle tick.
            if (!crossfaderReady()) paint(Label2[46], LegendOff);
        }
        if (afterLock) holdFaders();
    } else {
        if (two()) {
            Transfer->show();
            TransferNew->hide();
        }
        if (XfadeTime > 0) paint(Label2[46], LegendReady);
        holdFaders();
    }
    if (locked) HoldFadersOnce = 1;

    // 14.
    if (crossfaderReady()) paint(Label2[46], LegendReady);

    // 15. Music chase and submaster flash hold the fade time at 0.
    if (AudioGo == 1 || SubFlashMode == 1) {
        put(Tempor, 0);
        put(Rate, CurrentChaseRate);
    }
}

// A submaster fader (or the submaster master) moved while the desk was locked was
// refused and stays where it was moved: it goes back to its accepted position.
// Also called as soon as a timed transition frees the desk, since what follows it
// in the same handler reads these faders.
void Lumivor::PutBackRefusedSubmasterFaders() {
    if (SinglePresetMode != 1 || ChaseState != 0) return;
    for (int i = 1; i <= SubmasterCount; ++i)
        if (SubM[i]->Value() != SubPositions[i]) put(SubM[i], SubPositions[i]);
    if (RegMaster->Value() != SubPositions[SubmasterCount + 1])
        put(RegMaster, SubPositions[SubmasterCount + 1]);
}
