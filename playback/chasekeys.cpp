// The nine chase keys: defining a chase by picking its begin and end with the
// page and submaster keys, starting it and stopping it.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"

namespace {

// Button codes as MouseDown receives them; any other button is ignored after the other keys are
// unlit.
constexpr std::int16_t Left = PictureKey::LeftButton;
constexpr std::int16_t Right = PictureKey::RightButton;

// reject shows the page message after a bad end page and the submaster message after a bad end
// submaster.
const QString EndPageBeforeBegin = QStringLiteral("END-PAGE MUST BE EQUAL OR GREATER THAN BEGIN-PAGE");
const QString EndSubNotAfterBegin = QStringLiteral("END-SUBMASTER MUST BE GREATER THAN BEGIN-SUBMASTER");

// Chases, pages and submasters are numbered from 1.
bool isChase(int n) {
    return n >= 1 && n <= ChaseCount;
}

bool isPage(int p) {
    return p >= 1 && p <= PageCount;
}

bool isSub(int s) {
    return s >= 1 && s <= SubmasterCount;
}

void paint(Legend* legend, QRgb colour) {
    legend->setForeColor(QColor(colour));
}

QString chaseCaption(int i) {
    return QStringLiteral("Ch. ") + QString::number(i);
}

// The rate legend is lit when the current rate is at least 2.
void rateLegend(Lumivor& w) {
    paint(w.Label2[9], w.CurrentChaseRate < 2 ? LegendOff : LegendOn);
}

// A chase plays the stored submasters with nothing else acting on the channels.
void modesOff(Lumivor& w) {
    // Each Click toggles its mode, so it is called only when that mode is on.
    if (w.AssignOnOff == 1) w.OnOffBtn_Click();
    if (w.AssignSolo == 1) w.Solo_Click();
    if (w.AssignPan == 1) w.Pan_Click();
    if (w.AssignTilt == 1) w.Tilt_Click();
    if (w.AssignSub == 1) w.SottoMast_Click();
    if (w.SubFlashMode == 1) w.SubFlash_Click();
}

// Only chase i keeps a slot state, so at most one slot is defining or running.
void othersIdle(Lumivor& w, int i) {
    for (int k = 1; k <= ChaseCount; ++k)
        if (k != i) w.ChaseSlotState[k] = 0;
}

// These are the flags set by the begin and end picks.
void clearMarks(Lumivor& w, int i) {
    w.ChaseBeginPageSet[i] = 0;
    w.ChaseEndPageSet[i] = 0;
    w.ChaseBeginSubSet[i] = 0;
    w.ChaseEndSubSet[i] = 0;
}

// Starts a right-button definition, with slot state 3 for the begin picks. The pre-chase position
// is saved only when no chase is active, so it always holds where the desk stood before the first
// one. All page and submaster lamps go off so that only the picks light.
void beginDefinition(Lumivor& w, std::int16_t i) {
    w.ChaseNumb = i;
    if (w.ChaseState == 0) {
        w.PreChasePage = w.ActivePage;
        w.PreChaseSub = w.ActiveSubM;
    }
    modesOff(w);
    w.ChaseSlotState[i] = 3;
    w.ChaseState = 3;
    paint(w.Label2[33], LegendOff);
    paint(w.Label2[34], LegendOff);
    paint(w.Label8[i], LegendOn);
    w.Label8[i]->setCaption(QStringLiteral("begin"));
    rateLegend(w);
    w.NextBtn->setPicture(FrameOff);
    for (int k = 1; k <= PageCount; ++k)
        w.PageBtn[k]->setPicture(LampOff);
    for (int k = 1; k <= SubmasterCount; ++k)
        w.SubMCmd[k]->setPicture(LampOff);
    othersIdle(w, i);
}

// What both forms of the start share, from the begin page to the locked legends.
void run(Lumivor& w, std::int16_t i, bool full) {
    // The begin page is selected only if it is valid, but AdvancePage takes it either way.
    const std::int16_t begin = w.ChaseBeginPage[i];
    if (isPage(begin)) w.SelectPage(begin);
    w.AdvancePage = begin;
    w.ChaseSlotState[i] = 1;
    w.ChaseState = 1;
    // MouseDown refuses chase keys only when BusyLock is set with ChaseState 0, so this lock does
    // not block stopping the chase.
    w.BusyLock = 1;
    paint(w.Label2[26], LegendLocked);
    w.ChaseTimer->setEnabled(true);
    // A left-button start loads the chase's stored rate into the Rate fader unless AudioGo is 1. A
    // right-button start keeps the fader as it stands.
    if (full) {
        if (w.AudioGo != 1) w.Rate->letValue(w.ChaseRate[i]);
        if (w.AudioOn != 1) rateLegend(w);
    }
    paint(w.Label8[i], LegendOn);
    w.Label8[i]->setCaption(chaseCaption(i));
    othersIdle(w, i);
    w.LabelsOn();
}

// Rereading the chase file drops picks that were never written.
void startFull(Lumivor& w, std::int16_t i) {
    // A chase started while another runs returns to where the desk stood before the first.
    if (w.ChaseState == 0) {
        w.PreChasePage = w.ActivePage;
        w.PreChaseSub = w.ActiveSubM;
    }
    w.ChaseNumb = i;
    clearMarks(w, i);
    w.ReadChaseFile();
    modesOff(w);
    run(w, i, true);
}

// The order of file operations matters. The chase file is written, then the music chase's file is
// written, then the chase file is reread so memory matches what was saved.
void stop(Lumivor& w, std::int16_t i) {
    clearMarks(w, i);
    paint(w.Label2[33], LegendOff);
    paint(w.Label8[i], LegendOff);
    w.Label8[i]->setCaption(chaseCaption(i));
    paint(w.Label2[9], LegendDimmed);
    w.ChaseSlotState[i] = 0;
    w.ChaseState = 0;
    w.BusyLock = 0;
    w.FaderLock = 0;
    w.LabelsOff();
    w.WriteChaseFile();
    // The music chase plays the chase that stopped last.
    w.WriteAudioChaseFile();
    w.ReadChaseFile();
    w.ChaseTimer->setEnabled(false);
    w.ChaseBtn[i]->setPicture(FrameOff);
    w.ChaseNumb = 0;

    // With a page and submaster active, the step is recalled by fading in the submaster from 255 -
    // LiveMemory with no duration. ChaseRestore is 1 only during FadeInSub.
    if (isSub(w.ActiveSubM) && isPage(w.ActivePage)) {
        // Recall the step the chase stood on; the engine then returns to the pre-chase position.
        w.ChaseRestore = 1;
        w.SubFadeRunning = 1;
        w.BusyLock = 1;
        w.FaderLock = 1;
        w.SubFadeFrom = 255 - w.LiveMemory;
        w.SubFadeStep = 0;
        w.SubFadeSeconds = 0;
        w.FadeInSub();
        w.ChaseRestore = 0;
        return;
    }
    // The chase stood on no submaster (its last step released one, or it never
    // stepped): there is nothing to recall, only the position to restore.
    if (w.PreChaseSub > 0) {
        w.PageBtn_Click(w.PreChasePage);
        w.SubMCmd_Click(w.PreChaseSub);
    } else {
        w.PageBtn_Click(1);
    }
    // Clearing these makes a later stop with no saved submaster fall back to page 1.
    w.PreChaseSub = 0;
    w.PreChasePage = 0;
}

// Undoes a failed end pick: the lamps of all four picks go off, the chase goes idle, and the desk
// returns to ReturnPage and ReturnSub. Rereading the file drops the rejected values from memory.
// The caption is lower-case "ch. " after a page rejection and "Ch. " after a submaster one.
void reject(Lumivor& w, std::int16_t n, bool pagePick) {
    clearMarks(w, n);
    for (int p : {w.ChaseEndPage[n], w.ChaseBeginPage[n]})
        if (isPage(p)) w.PageBtn[p]->setPicture(LampOff);
    for (int s : {w.ChaseEndSub[n], w.ChaseBeginSub[n]})
        if (isSub(s)) w.SubMCmd[s]->setPicture(LampOff);
    platform::MsgBox(pagePick ? EndPageBeforeBegin : EndSubNotAfterBegin, platform::MsgButtons::OKOnly,
                     platform::MsgIcon::Exclamation);
    paint(w.Label2[33], LegendOff);
    paint(w.Label8[n], LegendOff);
    w.Label8[n]->setCaption((pagePick ? QStringLiteral("ch. ") : QStringLiteral("Ch. ")) +
                            QString::number(n));
    if (pagePick) paint(w.Label2[9], LegendOff);
    w.ChaseSlotState[n] = 0;
    w.ChaseNumb = 0;
    w.ChaseState = 0;
    w.ActivePage = w.ReturnPage;
    w.AdvancePage = w.ReturnPage;
    if (isSub(w.ReturnSub)) w.SubMCmd[w.ReturnSub]->setPicture(LampOn);
    if (isPage(w.ReturnPage)) w.PageBtn[w.ReturnPage]->setPicture(LampOn);
    w.ReadChaseFile();
}

// The pick's tag goes to Label2[43] and its number to Label4[0].
void showPick(Lumivor& w, const QString& tag, int value) {
    w.Label2[43]->setCaption(tag);
    w.Label4[0]->setCaption(QString::number(value));
}

} // namespace

// Slot states are 0 idle, 3 picking begin, 2 picking end and 1 running. The right button steps 0
// to 3 to 2, then runs without reloading the rate, and stops from 1. The left button starts fully
// from 0, 2 or 3 and stops from 1.
void Lumivor::ChaseBtn_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                                 float Y) {
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (!isChase(Index)) return;
    const std::int16_t i = Index;
    // A press during the fade of a chase step is refused: its stop would start
    // a second recall inside the running one.
    if ((BusyLock == 1 && ChaseState == 0) || ProgramMode == 1 || SinglePresetMode == 0 ||
        SubFadeRunning == 1) {
        ChaseBtn[i]->setPicture(FrameRefused);
        return;
    }
    // During the music chase the right button does nothing.
    if (Button == Right && AudioOn == 1) return;
    // During the music chase a left press always starts its chase from the beginning.
    if (AudioOn == 1 && MusicChaseStarted == 1 && Button == Left) ChaseSlotState[i] = 0;
    ChaseSkipFirst = 1;
    for (int k = 1; k <= ChaseCount; ++k) {
        if (k == i) continue;
        ChaseBtn[k]->setPicture(FrameOff);
        paint(Label8[k], LegendOff);
    }
    // While another chase is being defined, pressing a different key only unlights the others.
    if (isChase(ChaseNumb) && ChaseSlotState[ChaseNumb] >= 2 && ChaseNumb != i) return;
    if (Button != Left && Button != Right) return;
    ChaseBtn[i]->setPicture(FramePressed);

    const std::int16_t slot = ChaseSlotState[i];
    if (Button == Right) {
        switch (slot) {
        case 0:
            beginDefinition(*this, i);
            break;
        case 3:
            ChaseSlotState[i] = 2;
            ChaseState = 2;
            Label8[i]->setCaption(QStringLiteral("end"));
            break;
        case 2:
            run(*this, i, false);
            break;
        case 1:
            stop(*this, i);
            break;
        default:
            break;
        }
        return;
    }
    switch (slot) {
    case 0:
        startFull(*this, i);
        break;
    case 3:
    case 2:
        // The picks of an aborted definition are dropped.
        ChaseSlotState[i] = 0;
        ChaseState = 0;
        ReadChaseFile();
        startFull(*this, i);
        break;
    case 1:
        stop(*this, i);
        break;
    default:
        break;
    }
}

void Lumivor::ChaseBtn_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                               float Y) {
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (!isChase(Index) || AudioOn == 1) return;
    // When a press was refused the frame goes off; otherwise it shows whether the chase runs.
    if ((BusyLock == 1 && ChaseState == 0) || ProgramMode == 1)
        ChaseBtn[Index]->setPicture(FrameOff);
    else
        ChaseBtn[Index]->setPicture(ChaseSlotState[Index] == 1 ? FrameRun : FrameOff);
}

// Page picks act only while a chase is being defined. In state 3 the page is the begin page and
// becomes the advance page; in state 2 it is the end page.
void Lumivor::ChasePickPage(std::int16_t Page) {
    const std::int16_t n = ChaseNumb;
    if (!isChase(n) || !isPage(Page) || (ChaseState != 3 && ChaseState != 2)) return;
    if (ChaseState == 3) {
        ChaseBeginPage[n] = Page;
        AdvancePage = Page;
        showPick(*this, QStringLiteral("BEG"), Page);
        ChaseBeginPageSet[n] = 1;
        for (int k = 1; k <= PageCount; ++k)
            if (k != Page) PageBtn[k]->setPicture(LampOff);
        return;
    }
    ChaseEndPage[n] = Page;
    showPick(*this, QStringLiteral("END"), Page);
    ChaseEndPageSet[n] = 1;
    for (int k = 1; k <= PageCount; ++k)
        if (k != Page && k != ChaseBeginPage[n]) PageBtn[k]->setPicture(LampOff);
    // An end page equal to the begin page is accepted. For example, begin 3 and end 2 is rejected.
    if (ChaseEndPage[n] >= ChaseBeginPage[n])
        WriteChaseFile();
    else
        reject(*this, n, true);
}

void Lumivor::ChasePickSub(std::int16_t Sub) {
    // The submaster key's preamble marked a transition that the pick does not run.
    SubFadeRunning = 0;
    const std::int16_t n = ChaseNumb;
    if (!isChase(n) || !isSub(Sub) || (ChaseState != 3 && ChaseState != 2)) return;
    if (ChaseState == 3) {
        ChaseBeginSub[n] = Sub;
        // The step is set to one before the begin submaster.
        ChaseStep[n] = static_cast<std::int16_t>(Sub - 1);
        showPick(*this, QStringLiteral("BEG"), Sub);
        ChaseBeginSubSet[n] = 1;
        for (int k = 1; k <= SubmasterCount; ++k)
            if (k != Sub) SubMCmd[k]->setPicture(LampOff);
        return;
    }
    ChaseEndSub[n] = Sub;
    showPick(*this, QStringLiteral("END"), Sub);
    ChaseEndSubSet[n] = 1;
    for (int k = 1; k <= SubmasterCount; ++k)
        if (k != Sub && k != ChaseBeginSub[n]) SubMCmd[k]->setPicture(LampOff);
    // Positions count 24 submasters per page: page 2, submaster 5 gives 29. The end must lie
    // strictly after the begin, so begin and end on the same submaster are rejected.
    const std::int32_t end = (ChaseEndPage[n] - 1) * 24 + ChaseEndSub[n];
    const std::int32_t begin = (ChaseBeginPage[n] - 1) * 24 + ChaseBeginSub[n];
    if (end > begin)
        WriteChaseFile();
    else
        reject(*this, n, false);
}
