// The fade-time fader and its four step keys. The time means the submaster
// fade time in single-preset mode and the A/B crossfade time in two-preset
// mode; accepting it also sets the step interval of that mode's fade timer.

#include "console/legend.h"
#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"

#include <algorithm>

namespace {

constexpr std::int32_t LongestFade = 900; // seconds

// A fade takes 256 steps of t x 1000 / 255 ms; the timer keeps the fraction, so a
// fade of t seconds lasts t x 256 / 255 s. A time of 0 leaves a 1 ms step.
void setStepInterval(platform::HiResTimer* timer, std::int32_t seconds) {
    double interval = static_cast<double>(seconds * 1000) / 255.0;
    if (std::nearbyint(interval) == 0.0) interval = 1.0;
    // Rewriting the same interval would restart the period of a running fade.
    if (timer->interval() != interval) timer->setInterval(interval);
}

void paintFadeTimeLegend(Legend* legend, std::int32_t seconds) {
    legend->setForeColor(QColor(seconds > 0 ? LegendOn : LegendOff));
}

bool crossfaderAtAnEnd(const Lumivor& w) {
    const int v = w.TransferNew->Value();
    return v == 0 || v == 255;
}

} // namespace

void Lumivor::Tempor_Scroll() {
    if (SinglePresetMode == 1) {
        if (AudioGo == 1 || SubFlashMode == 1) return;
        FadeTime = Tempor->Value();
        setStepInterval(HiResTimer1, FadeTime);
        Text2->setCaption(QString::number(FadeTime));
        paintFadeTimeLegend(Label2[8], FadeTime);
        if (ChaseState == 1 && FadeTime == 0) Label2[0]->setForeColor(QColor(LegendOff));
    } else if (SinglePresetMode == 0) {
        // A crossfader between its ends locks the A/B time.
        if (!crossfaderAtAnEnd(*this)) return;
        XfadeTime = Tempor->Value();
        setStepInterval(HiResTimer11, XfadeTime);
        Text2->setCaption(QString::number(XfadeTime));
        paintFadeTimeLegend(Label2[8], XfadeTime);
    }
}

namespace {

// One step key: moves the stored time of the current mode by step, within
// 0..900, and writes it to the fader, whose handler accepts it.
void stepFadeTime(Lumivor& w, std::int32_t step) {
    const auto bounded = [](std::int32_t t) { return std::clamp(t, 0, LongestFade); };
    // The keys colour the legend only in the direction they move the time.
    const auto paint = [&w, step](std::int32_t t) {
        if (step > 0 && t > 0) w.Label2[8]->setForeColor(QColor(LegendOn));
        if (step < 0 && t == 0) w.Label2[8]->setForeColor(QColor(LegendOff));
    };
    if (w.SinglePresetMode == 0) {
        if (!crossfaderAtAnEnd(w)) return;
        w.XfadeTime = bounded(w.XfadeTime + step);
        w.Tempor->letValue(w.XfadeTime);
        paint(w.XfadeTime);
    } else if (w.SinglePresetMode == 1) {
        if (w.AudioGo == 1 || w.SubFlashMode == 1) return;
        w.FadeTime = bounded(w.FadeTime + step);
        w.Tempor->letValue(w.FadeTime);
        paint(w.FadeTime);
        if (w.ChaseState == 1 && w.FadeTime == 0) w.Label2[0]->setForeColor(QColor(LegendOff));
    }
}

} // namespace

void Lumivor::SSCommand1_Click() {
    stepFadeTime(*this, 1);
}

void Lumivor::SSCommand1_10_Click() {
    stepFadeTime(*this, 10);
}

void Lumivor::SSCommand2_Click() {
    stepFadeTime(*this, -1);
}

void Lumivor::SSCommand2_10_Click() {
    stepFadeTime(*this, -10);
}
