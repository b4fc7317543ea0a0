// The music chase: the audio key's on and off paths, the step the analyser
// calls on each trigger, and the source items of the Audio menu.

#include "chase_desk.h"

#include "platform/audio_sim.h"
#include "playback/spectrumwindow.h"

#include <QAction>
#include <QFile>

#include <functional>

namespace {

// The fixture keeps the audio simulation alive for the whole test. It sets line-in mode and
// deletes the audio-chase file, so each test starts without a chosen music chase.
struct MusicDesk : ChaseDesk {
    platform::audio::ScopedSimulation audio;

    void SetUp() override {
        ChaseDesk::SetUp();
        w.ModoAudio = 1; // line in: the analyser opens without a file dialog
        QFile::remove(w.AudioChaseFileName);
    }

    // The content is written unchanged. The file closes when f leaves scope, before MusiChase
    // reads it.
    void audioChaseFile(const QByteArray& content) {
        QFile f(w.AudioChaseFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

} // namespace

// Each case sets one state that the audio key must refuse. A refusal leaves AudioGo and AudioOn at
// 0 and the key's lamp off. After each case, all four flags are put back to their accepting
// values.
TEST_F(MusicDesk, AudioKeyRefusedWhileTheDeskIsBusyOrAChaseIsKeyed) {
    const std::vector<std::pair<const char*, std::function<void(Lumivor&)>>> cases{
        {"two-preset mode", [](Lumivor& w) { w.SinglePresetMode = 0; }},
        {"programming mode", [](Lumivor& w) { w.ProgramMode = 1; }},
        {"chase running on its timer", [](Lumivor& w) { w.ChaseState = 1; }},
        {"begin being picked", [](Lumivor& w) { w.ChaseState = 3; }},
        {"end being picked", [](Lumivor& w) { w.ChaseState = 2; }},
        {"desk locked", [](Lumivor& w) { w.BusyLock = 1; }},
    };
    for (const auto& [name, state] : cases) {
        SCOPED_TRACE(name);
        state(w);
        w.SSCommand10_Click();
        EXPECT_EQ(w.AudioGo, 0);
        EXPECT_EQ(w.AudioOn, 0);
        EXPECT_EQ(w.SSCommand10->Picture(), LampOff);
        w.SinglePresetMode = 1;
        w.ProgramMode = 0;
        w.ChaseState = 0;
        w.BusyLock = 0;
    }
}

// Switching on parks the fade fader at 0. Switching off puts 12 back on both the fader and
// FadeTime. MusicChaseStarted stays 1 after the off.
TEST_F(MusicDesk, OnParksTheFadeTimeAndOffRestoresIt) {
    w.Tempor->letValue(12);
    ASSERT_EQ(w.FadeTime, 12);

    w.SSCommand10_Click();
    EXPECT_EQ(w.AudioGo, 1);
    EXPECT_EQ(w.AudioOn, 1) << "the analyser is open";
    EXPECT_EQ(w.Tempor->Value(), 0);
    EXPECT_EQ(w.FadeTime, 0);
    EXPECT_EQ(w.SSCommand10->Picture(), LampOn);
    EXPECT_EQ(fore(w.Label2[42]), Orange);
    EXPECT_EQ(fore(w.Label2[8]), Teal);
    EXPECT_EQ(fore(w.Label2[9]), Teal);
    EXPECT_EQ(w.MusicChaseStarted, 1);

    w.SSCommand10_Click();
    EXPECT_EQ(w.AudioGo, 0);
    EXPECT_EQ(w.AudioOn, 0) << "the analyser is closed";
    EXPECT_EQ(w.Tempor->Value(), 12);
    EXPECT_EQ(w.FadeTime, 12);
    EXPECT_EQ(w.SSCommand10->Picture(), LampOff);
    EXPECT_EQ(fore(w.Label2[42]), Grey);
    EXPECT_EQ(w.MusicChaseStarted, 1) << "never cleared";
}

// Submaster 5 is on stage before the audio key opens the analyser. Each MusiChase call then
// recalls one step and finishes it before returning.
TEST_F(MusicDesk, TriggersStepChaseOneAndOffReturnsToThePreChasePosition) {
    store(1, 1, {{1, 11}});
    store(1, 2, {{1, 22}});
    store(1, 5, {{1, 55}});
    click(5);
    w.SSCommand10_Click();
    ASSERT_EQ(w.AudioOn, 1);

    // No chase picked and no audio-chase file: chase 1, from the displayed page.
    w.MusiChase();
    EXPECT_EQ(w.ChaseNumb, 1);
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ChaseSlotState[1], 1);
    EXPECT_EQ(face(1), FrameRun);
    EXPECT_EQ(fore(w.Label8[1]), Orange);
    EXPECT_EQ(w.ActiveSubM, 1);
    EXPECT_EQ(out(1), 11);
    EXPECT_EQ(w.BusyLock, 0) << "each step completes inside the trigger";

    // The second trigger moves to submaster 2, whose level 22 replaces 11.
    w.MusiChase();
    EXPECT_EQ(w.ActiveSubM, 2);
    EXPECT_EQ(out(1), 22);

    // Switching the audio key off stops the chase and returns to page 1 and submaster 5, at level
    // 55.
    w.SSCommand10_Click();
    EXPECT_EQ(w.ChaseState, 0);
    EXPECT_EQ(w.ChaseNumb, 0);
    EXPECT_EQ(w.ActivePage, 1);
    EXPECT_EQ(w.ActiveSubM, 5);
    EXPECT_EQ(out(1), 55);
    EXPECT_EQ(face(1), FrameOff);
    EXPECT_EQ(w.BusyLock, 0);
}

// When no chase is picked, the audio-chase file chooses one. Content "4\r\n" selects chase 4,
// while 0, 12, -3 and a missing file all fall back to chase 1.
TEST_F(MusicDesk, AudioChaseFileChoosesTheChaseWhenNonePicked) {
    struct Case {
        const char* content; // nullptr: no file
        int chase;
    };
    for (const Case& c :
         {Case{nullptr, 1}, Case{"4\r\n", 4}, Case{"0\r\n", 1}, Case{"12\r\n", 1}, Case{"-3\r\n", 1}}) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        QFile::remove(w.AudioChaseFileName);
        if (c.content) audioChaseFile(c.content);
        // The chase number, slot states and analyser flag are reset, so the chase chosen by the
        // previous case does not count as already picked.
        w.ChaseNumb = 0;
        w.ChaseSlotState.fill(0);
        w.AudioOn = 1;
        w.MusiChase();
        EXPECT_EQ(w.ChaseNumb, c.chase);
        EXPECT_EQ(w.ChaseSlotState[c.chase], 1);
        EXPECT_EQ(w.BusyLock, 0);
    }
}

// Three cases each end with the lock released: a recall refused in flash mode, a held step 0, and
// a trigger that arrives with the analyser not loaded.
TEST_F(MusicDesk, StepsNeverLeaveTheDeskLocked) {
    store(1, 1, {{1, 11}});
    w.AudioOn = 1;

    w.SubFlashMode = 1; // flash mode refuses every recall
    w.MusiChase();
    EXPECT_EQ(w.ChaseState, 1);
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.BusyLock, 0);
    w.SubFlashMode = 0;

    // Beyond the end page a chase that begins on submaster 1 holds step 0.
    w.AdvancePage = 5;
    w.ChaseStep[1] = 0;
    w.MusiChase();
    EXPECT_EQ(w.ActiveSubM, 0);
    EXPECT_EQ(w.BusyLock, 0);

    // A trigger that comes while the analyser is not loaded does nothing.
    w.AudioOn = 0;
    w.ChaseState = 0;
    w.MusiChase();
    EXPECT_EQ(w.ChaseState, 0);
    EXPECT_EQ(w.BusyLock, 0);
}

// Each Audio menu item sets ModoAudio to 2 or 1 and checks only its own item. It also rereads the
// chases, which puts ChaseStep[3] back to its begin submaster minus one, and saves the mode into
// the settings file.
TEST_F(MusicDesk, AudioMenuItemsChooseTheSourceAndRereadTheChases) {
    struct Case {
        void (Lumivor::*item)();
        int modo;
        bool lineIn;
    };
    for (const Case& c :
         {Case{&Lumivor::AudioEnable2_Click, 2, false}, Case{&Lumivor::AudioEnable_Click, 1, true}}) {
        SCOPED_TRACE(c.modo);
        // The step is set to 9 first, so that the reread is visible.
        w.ChaseStep[3] = 9;
        (w.*c.item)();
        EXPECT_EQ(w.ModoAudio, c.modo);
        EXPECT_EQ(w.AudioEnable->isChecked(), c.lineIn);
        EXPECT_EQ(w.AudioEnable2->isChecked(), !c.lineIn);
        EXPECT_EQ(w.ChaseStep[3], w.ChaseBeginSub[3] - 1);
        QFile settings(w.SettingsFileName);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        // value(10) is the eleventh comma-separated field of the settings file.
        EXPECT_EQ(settings.readAll().split(',').value(10).trimmed(), QByteArray::number(c.modo));
    }
}

// After AudioOn has been cleared while the analyser is still loaded, the off press must still
// close it.
TEST_F(MusicDesk, OffClosesTheAnalyserLeftOpenByAConsoleReset) {
    w.SSCommand10_Click();
    ASSERT_TRUE(w.frmSpectrumForm && w.frmSpectrumForm->isLoaded());
    w.AudioOn = 0; // as the console reset leaves it
    w.SSCommand10_Click();
    EXPECT_EQ(w.AudioGo, 0);
    EXPECT_FALSE(w.frmSpectrumForm && w.frmSpectrumForm->isLoaded());
}
