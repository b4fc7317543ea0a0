// The two rows of bank faders and the four channel-group keys. A bank fader
// edits the channel shown at its position: a preset level, a linked
// submaster level or, in programming mode, the submaster being programmed,
// and has the level engine recompute that channel. The group keys choose
// which channels the rows, the channel keys and their number legends show.
// In programming mode the "last" key puts the last stored submaster back on
// the output and the faders.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"

#include <algorithm>
#include <cmath>

namespace {

// The face of a channel key and the colour of its number, by channel state.
struct ChannelLook {
    KeyFace face;
    QRgb number;
};

bool channelLook(std::uint8_t state, ChannelLook& look) {
    switch (state) {
    case ChannelFree:
        look = {ChannelKeyOff, qRgb(188, 188, 188)};
        return true;
    case ChannelOn:
        look = {ChannelKeyOn, qRgb(0, 255, 0)};
        return true;
    case ChannelLinked:
        look = {ChannelKeySub, qRgb(255, 0, 0)};
        return true;
    case ChannelPan:
        look = {ChannelKeyPan, qRgb(0, 155, 255)};
        return true;
    case ChannelTilt:
        look = {ChannelKeyTilt, qRgb(255, 127, 0)};
        return true;
    default:
        return false;
    }
}

enum class Row { A, B };

} // namespace

void Lumivor::ShowChannelKey(std::int16_t Key, std::uint8_t State) {
    if (Key < 1 || Key > 32) return;
    ChannelLook look{};
    if (!channelLook(State, look)) return; // no look for an unknown state: leave the key as it is
    AllLight[Key]->setPicture(look.face);
    EtichA[Key]->setForeColor(QColor(look.number));
}

namespace {

// One move of bank fader Index of a row; the handlers of both rows share it.
void bankScroll(Lumivor& w, Row row, std::int16_t Index) {
    if (Index < 1 || Index > 16) return;
    if (w.FaderLock == 1 || w.BusyLock == 1 || (w.ChaseState == 1 && w.FadeTime >= 1)) return;

    const bool single = w.SinglePresetMode == 1;
    Scroller* fader = row == Row::A ? w.BancoA[Index] : w.BancoB[Index];
    const std::int32_t value = fader->Value();
    const std::int32_t level = 255 - value;
    const std::int32_t channel = w.ChannelOffset + Index + (single && row == Row::B ? 16 : 0);
    if (channel < 1 || channel > ChannelCount) return;
    const auto c = static_cast<std::int16_t>(channel);
    const std::uint8_t state = w.ChannelState[c];

    if (single && w.ProgramMode == 0 && state == ChannelFree) {
        // The recalled submaster holds a channel without a preset level of its own,
        // and the selected submaster feeds the channel: the fader waits until it leaves.
        if (w.PresetA[c] == 0 && w.ShowMemory[ShowRecallRow][c] >= 1) return;
        if (w.MemoryA[c] > 0 && w.ActiveSubM >= 1) return;
    }

    if (w.SinglePresetMode == 0) {
        if (state == ChannelFree) {
            (row == Row::A ? w.PresetA : w.PresetB)[c] = static_cast<std::int16_t>(level);
            w.MixPresets(c);
        }
    } else if (single) {
        if (state == ChannelFree && w.ProgramMode == 0) {
            w.PresetA[c] = static_cast<std::int16_t>(level); // both rows are the one preset
            w.MixPresets(c);
        } else if (state == ChannelLinked && w.ProgramMode == 0 && w.FadeBankLock == 0) {
            w.MemoryA[c] = level;
            w.EditBuffer[c] = value;
            w.MixEditChannel(c);
        } else if (w.ProgramMode == 1) {
            w.SubMix[c] = static_cast<std::int16_t>(level);
            w.MemoryA[c] = level;
            w.EditBuffer[c] = value;
            w.MixMemory(c);
        }
    }

    if (w.ChaseState == 0 && (state == ChannelFree || state == ChannelLinked))
        w.ShowLevelReadout(level, QString::number(channel));

    // The rest of a drag and due timer ticks run before the handler returns.
    platform::yield();
}

} // namespace

void Lumivor::BancoA_Scroll(std::int16_t Index) {
    bankScroll(*this, Row::A, Index);
}

void Lumivor::BancoB_Scroll(std::int16_t Index) {
    bankScroll(*this, Row::B, Index);
}

void Lumivor::PageChoise_Click(std::int16_t Index) {
    const bool single = SinglePresetMode == 1;
    // Groups 3 and 4 would show channels past 64 in single-preset mode (their keys are
    // disabled there); an index outside the four keys names no group.
    if (Index < 1 || Index > 4 || (single && Index > 2)) return;

    ChannelGroup = Index;
    if (AssignSub == 0) {
        for (int k = 1; k <= 32; ++k) {
            EtichA[k]->setForeColor(QColor(LegendOff));
            AllLight[k]->setPicture(ChannelKeyOff);
        }
    }

    if (SinglePresetMode == 0) {
        ChannelOffset = (Index - 1) * 16;
        Label3[1]->setCaption(QStringLiteral("1-16"));
        Label3[2]->setCaption(QStringLiteral("17-32"));
        Label3[3]->setForeColor(QColor(LegendOff));
        Label3[4]->setForeColor(QColor(LegendOff));
        FaderLock = 1;
        for (int i = 1; i <= 16; ++i) {
            const int c = ChannelOffset + i;
            BancoA[i]->letValue(255 - PresetA[c]);
            BancoB[i]->letValue(255 - PresetB[c]);
            EtichA[i]->setCaption(QString::number(c));
            EtichA[i + 16]->setCaption(QString::number(c));
        }
        FaderLock = 0;
    } else if (single) {
        ChannelOffset = (Index - 1) * 32;
        Label3[1]->setCaption(QStringLiteral("1-32"));
        Label3[2]->setCaption(QStringLiteral("33-64"));
        Label3[3]->setForeColor(QColor(LegendReady));
        Label3[4]->setForeColor(QColor(LegendReady));
        FaderLock = 1;
        for (int i = 1; i <= 16; ++i) {
            const int a = ChannelOffset + i, b = ChannelOffset + 16 + i;
            if (ProgramMode != 0) {
                BancoA[i]->letValue(EditBuffer[a]);
                BancoB[i]->letValue(EditBuffer[b]);
            } else {
                BancoA[i]->letValue(255 - PresetA[a]);
                BancoB[i]->letValue(255 - PresetA[b]);
            }
            EtichA[i]->setCaption(QString::number(a));
            EtichA[i + 16]->setCaption(QString::number(b));
        }
        FaderLock = 0;
    }

    for (int g = 1; g <= 4; ++g)
        PageChoise[g]->setPicture(LampOff);
    for (int g = 1; g <= (single ? 2 : 4); ++g)
        Label3[g]->setForeColor(QColor(LegendOff));
    Label3[Index]->setForeColor(QColor(LegendOn));
    PageChoise[Index]->setPicture(LampOn);

    if (single) {
        for (int k = 1; k <= 32; ++k) {
            const int c = ChannelOffset + k;
            ShowChannelKey(static_cast<std::int16_t>(k), ChannelState[c]);
            // A linked channel's fader shows its submaster level; the write goes
            // through the bank handler, which takes the level back from it.
            if (ChannelState[c] == ChannelLinked)
                (k <= 16 ? BancoA[k] : BancoB[k - 16])->letValue(EditBuffer[c]);
        }
    } else if (SinglePresetMode == 0) {
        for (int i = 1; i <= 16; ++i) {
            const std::uint8_t state = ChannelState[ChannelOffset + i];
            ShowChannelKey(static_cast<std::int16_t>(i), state);
            ShowChannelKey(static_cast<std::int16_t>(i + 16), state);
        }
    }
}

void Lumivor::BankReset_MouseDown(std::int16_t, std::int16_t, float, float) {
    if (ProgramMode != 1 || LastStoredSub < 1) return;
    const int row = (LastStoredPage - 1) * SubmasterCount + LastStoredSub;
    if (row < 1 || row > ShowStoredRows) return; // no stored submaster there

    // The last stored submaster goes back on the output, scaled by the grand master.
    for (int c = 1; c <= ChannelCount; ++c) {
        EditBuffer[c] = 255 - ShowMemory[row][c];
        const double level = static_cast<double>((255 - EditBuffer[c]) * GrandMaster) / 255.0;
        OutputLevels[c] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(level), 0.0, 255.0));
    }
    Tempor->letValue(ShowMemory[row][ShowFadeTimeColumn]);

    FaderLock = 1;
    for (int i = 1; i <= 16; ++i) {
        const int a = ChannelOffset + i, b = ChannelOffset + 16 + i;
        if (a <= ChannelCount) BancoA[i]->letValue(EditBuffer[a]);
        if (b <= ChannelCount) BancoB[i]->letValue(EditBuffer[b]);
    }
    FaderLock = 0;
    Label2[24]->setForeColor(QColor(LegendOn));
    BankReset->setPicture(LampOn);
}

void Lumivor::BankReset_MouseUp(std::int16_t Button, std::int16_t, float, float) {
    // Only the left button puts the key back.
    if (Button != PictureKey::LeftButton || ProgramMode != 1) return;
    Label2[24]->setForeColor(QColor(LegendOff));
    BankReset->setPicture(LampOff);
}
