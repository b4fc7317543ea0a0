// The analyser window and its trigger settings window on a console with the
// simulated services and the simulated audio layer: opening and closing with
// each source, the failures the operator is told about, the tick.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/audio_sim.h"
#include "platform/hirestimer.h"
#include "platform/simulatedservices.h"
#include "playback/analyser.h"
#include "playback/audiotrigger.h"
#include "playback/spectrumwindow.h"
#include "tests/support/messageboxes.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::audio::SimulatedAudio;

// Members are built in declaration order and destroyed in reverse, so the simulated services and
// the audio layer exist before the console is made and outlive it. The reference w binds to the
// console and must stay declared after it.
struct Spectrum : ::testing::Test {
    platform::SimulatedServices sim;
    platform::audio::ScopedSimulation audio;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();
    Lumivor& w = *console;

    SimulatedAudio& device() { return audio.device(); }
    frmSpectrum* window() { return w.frmSpectrumForm; }
    // Yields null while no analyser window is loaded, so a test can check that the settings window
    // is gone without dereferencing a dead window.
    AudioTriggerSettings* settings() { return window() ? window()->Form1.data() : nullptr; }
    Analyser& state() { return w.analyser(); }

    // A file in a folder of its own, as the open dialog would return it.
    QString musicFile(const QString& name) {
        // mkpath also succeeds when the folder is already there, so one test can ask for several
        // files.
        QDir(sim.workDir()).mkpath(QStringLiteral("music"));
        const QString path = sim.workDir() + QStringLiteral("/music/") + name;
        QFile f(path);
        // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are not audio. Whether the file plays is set on the simulated device through
        // setPlayable.
        f.write("not really audio");
        return path;
    }

    // Band 2 loud enough for a bar of 110 rows (threshold 108 at opening).
    void loudBand2() {
        // Only bins 1 and 2 are non-zero. The tick test reads 0.15 there as a bar of 110 against
        // threshold 108, and 0.05 in the same bins as a bar of 62.
        std::array<float, 1024> bins{};
        bins[1] = bins[2] = 0.15f;
        device().setSpectrum(bins);
    }

    // Each tick is 25 ms of simulated clock, the analyser timer's interval checked in the first
    // test, so tick(4) advances 100 ms.
    void tick(int n = 1) { sim.clock().advance(25.0 * n); }
};

} // namespace

TEST_F(Spectrum, LineInOpeningRecordsAndShowsTheSettingsAtBandTwoAndGain147) {
    // Source 1 is the line-in, so the opening records instead of playing a file.
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Spectrum "));
    EXPECT_EQ(window()->size(), QSize(362, 127));
    EXPECT_EQ(w.AudioOn, 1);
    // The layer's version is read before anything else, then recording is opened on device -1 and
    // started at 44100 with the console's callback.
    EXPECT_EQ(device().calls(),
              (QStringList{"GetVersion()", "RecordInit(-1)", "RecordStart(44100,1,0,proc)"}));
    EXPECT_NE(state().AudioChannel, 0u);
    EXPECT_TRUE(device().alive(state().AudioChannel));
    // deliverRecordedBlock returns the callback's answer, and true asks the layer to keep
    // recording.
    EXPECT_TRUE(device().deliverRecordedBlock()) << "the recording callback asks to go on";
    EXPECT_TRUE(window()->tmrSpectrum->isEnabled());
    EXPECT_EQ(window()->tmrSpectrum->interval(), 25.0);

    AudioTriggerSettings* s = settings();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isLoaded());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(s->Scroller1->Value(), 2);
    EXPECT_EQ(s->Label3->Caption(), QStringLiteral("2"));
    EXPECT_EQ(s->Scroller2->Value(), 147);
    EXPECT_EQ(s->Label4->Caption(), QStringLiteral("147"));
    EXPECT_EQ(state().SelectedBand, 2);
    EXPECT_EQ(state().TriggerThreshold, 108);
    EXPECT_EQ(s->Label5[1]->Caption(), QStringLiteral("Frequency"));
    EXPECT_EQ(s->Label5[2]->Caption(), QStringLiteral("Gain"));
    EXPECT_EQ(s->Label5[0]->Caption(), QStringLiteral("ok"));
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
}

TEST_F(Spectrum, SettingsFadersSetBandAndThresholdAndTheOkKeyClosesOnThePress) {
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    AudioTriggerSettings* s = settings();
    // letValue moves the fader as the operator would, and the band and threshold update through
    // its change handler.
    s->Scroller1->letValue(27);
    s->Scroller2->letValue(255);
    EXPECT_EQ(state().SelectedBand, 27);
    EXPECT_EQ(s->Label3->Caption(), QStringLiteral("27"));
    EXPECT_EQ(state().TriggerThreshold, 0);
    EXPECT_EQ(s->Label4->Caption(), QStringLiteral("255")) << "the gain, not the threshold";

    s->Chiudi->MouseDown(PictureKey::RightButton, 0, 1, 1);
    EXPECT_FALSE(s->isLoaded()) << "closed on the press, whatever the button";
    EXPECT_EQ(s->Chiudi->Picture(), LampOn);
    EXPECT_EQ(s->Label5[0]->ForeColor(), QColor(255, 127, 0));
    s->Chiudi->MouseUp(PictureKey::RightButton, 0, 1, 1);
    EXPECT_EQ(s->Chiudi->Picture(), LampOff);
    EXPECT_EQ(s->Label5[0]->ForeColor(), QColor(188, 188, 188));
    // Band and threshold stay in force; the analyser goes on.
    EXPECT_EQ(state().SelectedBand, 27);
    EXPECT_EQ(state().TriggerThreshold, 0);
    EXPECT_TRUE(window()->isLoaded());
}

TEST_F(Spectrum, ClosingReleasesTheRecordingAndTheNextOpeningStartsAtBandTwoAgain) {
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    settings()->Scroller1->letValue(9);
    const auto channel = state().AudioChannel;
    QPointer<AudioTriggerSettings> firstSettings = settings();

    // The same close path the close box takes, which frees the recording and clears the console's
    // pointer to the window.
    window()->close(); // the close box
    EXPECT_EQ(w.AudioOn, 0);
    EXPECT_EQ(w.frmSpectrumForm, nullptr);
    EXPECT_TRUE(device().calls().contains("RecordFree()"));
    EXPECT_FALSE(device().recordOpen());
    // The settings window may be deleted, leaving the QPointer null, or only unloaded; either
    // passes.
    EXPECT_TRUE(!firstSettings || !firstSettings->isLoaded());
    EXPECT_EQ(state().SelectedBand, 9) << "the band survives the closing";
    EXPECT_EQ(state().AudioChannel, channel) << "so does the channel number";

    const int before = device().calls().size();
    // 500 ms is twenty ticks, and no layer call may come from a timer that should be stopped.
    sim.clock().advance(500);
    EXPECT_EQ(device().calls().size(), before) << "no tick after the closing";

    ASSERT_TRUE(w.LoadSpectrum());
    // The band kept from the earlier opening is overwritten: each opening starts the settings at
    // band 2.
    EXPECT_EQ(settings()->Scroller1->Value(), 2);
    EXPECT_EQ(state().SelectedBand, 2);
    EXPECT_EQ(w.AudioOn, 1);
    w.UnloadSpectrum();
    EXPECT_EQ(w.AudioOn, 0);
    w.UnloadSpectrum(); // nothing loaded: nothing happens
    // One RecordFree comes from the close box and one from the first UnloadSpectrum. The unload
    // with nothing loaded adds none.
    EXPECT_EQ(device().calls().count("RecordFree()"), 2);
}

TEST_F(Spectrum, FileOpeningTriesAStreamThenAModuleAndLoopsIt) {
    // Source 2 is a file, chosen through the open dialog queued on the next line.
    w.ModoAudio = 2;
    device().setPlayable("song.xm", SimulatedAudio::Kind::Music);
    const QString consoleDir = QDir::currentPath();
    sim.fileDialogs().enqueueChoice(musicFile("song.xm"));
    ASSERT_TRUE(w.LoadSpectrum());

    ASSERT_EQ(sim.fileDialogs().requests().size(), 1u);
    const auto& r = sim.fileDialogs().requests()[0];
    EXPECT_EQ(r.title, QStringLiteral("Select a file to play"));
    EXPECT_EQ(r.filter,
              QStringLiteral("playable files|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx;*.mp3;*.mp2;*.mp1;"
                             "*.ogg;*.wav;*.aif|All files|*.*"));
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.flags, 0x81004u);
    // The dialog must not leave the process's current folder on the music folder.
    EXPECT_EQ(QDir::currentPath(), consoleDir) << "the console's files stay where they are";

    const auto h = state().AudioChannel;
    // Output is opened, and streams and music on handle 0 are freed. A stream is tried first, and
    // when it fails the file is loaded as music, then the handle it returns is played.
    EXPECT_EQ(device().calls(),
              (QStringList{"GetVersion()", "Init(-1,44100,0)", QStringLiteral("StreamFree(0)"),
                           "MusicFree(0)", "StreamCreateFile(song.xm,0,0,0x4)",
                           "MusicLoad(song.xm,0,0,0x204,0)", QStringLiteral("ChannelPlay(%1,0)").arg(h)}));
    EXPECT_TRUE(device().playing(h));
    EXPECT_TRUE(sim.messageBoxes().shown().empty());

    w.UnloadSpectrum();
    // Freeing the whole output, not the channel, is what ends playback.
    EXPECT_EQ(device().calls().last(), QStringLiteral("Free()"));
    EXPECT_FALSE(device().alive(h)) << "freeing the output ends the file";
    EXPECT_EQ(w.AudioOn, 0);
}

TEST_F(Spectrum, FileOpeningFailuresAreReportedAndLeaveAnAnalyserWithoutSound) {
    struct Case {
        const char* name;
        bool outputPresent;
        bool cancel;
        QStringList boxes;
    };
    const std::vector<Case> cases = {
        {"cancelled", true, true, {}},
        {"not playable", true, false, {"Selected file couldn't be played!\r\n\r\nerror code: 41"}},
        {"no output device",
         false,
         false,
         {"Can't initialize device", "Selected file couldn't be played!\r\n\r\nerror code: 8"}},
    };
    // Each case clears the boxes and the call log and unloads at the end, so every LoadSpectrum
    // starts from a closed analyser.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.messageBoxes().clear();
        device().clearCalls();
        device().setOutputPresent(c.outputPresent);
        w.ModoAudio = 2;
        if (c.cancel)
            sim.fileDialogs().enqueueCancel();
        else
            sim.fileDialogs().enqueueChoice(musicFile("noise.txt"));
        ASSERT_TRUE(w.LoadSpectrum());
        EXPECT_EQ(boxTexts(sim), c.boxes);
        const auto& shown = sim.messageBoxes().shown();
        // Without an output device, a box titled Lumivor with no icon comes before the error box.
        if (!c.outputPresent) {
            EXPECT_EQ(shown[0].request.icon, platform::MsgIcon::None);
            EXPECT_EQ(shown[0].request.title, QStringLiteral("Lumivor"));
        }
        if (!shown.empty()) {
            EXPECT_EQ(shown.back().request.icon, platform::MsgIcon::Exclamation);
            EXPECT_EQ(shown.back().request.title, QStringLiteral("Error"));
        }
        // Output is freed on every failure, a cancelled dialog included.
        EXPECT_EQ(device().calls().last(), QStringLiteral("Free()"));
        EXPECT_EQ(w.AudioOn, 1) << "the window stays open";
        EXPECT_EQ(state().AudioChannel, 0u);

        // Four ticks with no channel draw nothing, and file mode never raises the quiet warning.
        tick(4);
        EXPECT_EQ(std::count(state().SpectrumImage.begin(), state().SpectrumImage.end(), 0),
                  Analyser::ImageWidth * Analyser::ImageHeight)
            << "an empty picture";
        EXPECT_FALSE(state().NoAudioShown);
        w.UnloadSpectrum();
    }
}

TEST_F(Spectrum, WrongLayerVersionEndsTheProgramBeforeAnyAudioStarts) {
    // A version the console refuses, so the check stops the opening at its first layer call.
    device().setVersion(0x02030000);
    w.ModoAudio = 1;
    EXPECT_FALSE(w.LoadSpectrum());
    ASSERT_EQ(sim.messageBoxes().shown().size(), 1u);
    const auto& box = sim.messageBoxes().shown()[0].request;
    EXPECT_EQ(box.text, QStringLiteral("An incorrect version of BASS.DLL was loaded"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OKOnly);
    EXPECT_EQ(box.title, QStringLiteral("Lumivor"));
    // The program is asked to end, and no window or audio is left behind.
    EXPECT_TRUE(sim.program().endRequested());
    EXPECT_EQ(device().calls(), QStringList{"GetVersion()"});
    EXPECT_EQ(w.AudioOn, 0);
    EXPECT_EQ(w.frmSpectrumForm, nullptr);
}

TEST_F(Spectrum, LineInWithoutADeviceReportsAndNeverWarnsOfQuiet) {
    device().setInputPresent(false);
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    // The recording failure is reported once, and the opening still succeeds.
    EXPECT_EQ(boxTexts(sim), QStringList{"Can't initialize device\r\n\r\nerror code: 23"});
    EXPECT_TRUE(device().calls().contains("RecordStart(44100,1,0,proc)"))
        << "recording is tried all the same";
    EXPECT_EQ(state().AudioChannel, 0u);
    tick(100);
    // A hundred ticks would pass the 48-tick limit, but each failed level read counts as sound, so
    // the counter never moves.
    EXPECT_EQ(state().NoAudioTicks, 0) << "the failed level call reads as loud";
    EXPECT_FALSE(state().NoAudioShown);
}

TEST_F(Spectrum, TickWarnsOfAQuietLineInAndStopsAtTheFirstLoudOne) {
    w.ModoAudio = 1;
    // Level 100 counts as quiet and 600 as loud.
    device().setLevel(100);
    ASSERT_TRUE(w.LoadSpectrum());
    tick(47);
    EXPECT_FALSE(state().NoAudioShown);
    tick();
    // The warning comes on the 48th quiet tick in a row, not the 47th.
    EXPECT_TRUE(state().NoAudioShown) << "48th quiet tick";
    device().setLevel(600);
    // One loud tick clears both the warning and the count.
    tick();
    EXPECT_FALSE(state().NoAudioShown);
    EXPECT_EQ(state().NoAudioTicks, 0);
    // The source menu acts on the warning at once.
    device().setLevel(100);
    // Switching to the file source stops the counting on the very next tick, even though the level
    // is still quiet.
    w.ModoAudio = 2;
    tick(60);
    EXPECT_EQ(state().NoAudioTicks, 0);
}

TEST_F(Spectrum, TickStepsTheMusicChaseOnlyWhenTheBandReachesTheThreshold) {
    // Loads the desk, so a music chase exists to be stepped.
    w.Form_Load(); // a started desk on page 1
    w.ModoAudio = 1;
    ASSERT_TRUE(w.LoadSpectrum());
    std::array<float, 1024> quiet{};
    // Bar 62 lies below the opening threshold of 108.
    quiet[1] = quiet[2] = 0.05f; // bar 62
    device().setSpectrum(quiet);
    tick(8);
    EXPECT_EQ(w.ChaseState, 0) << "no step below the threshold";

    loudBand2(); // bar 110
    tick();
    EXPECT_EQ(w.ChaseState, 1) << "the music chase took a step";
    EXPECT_EQ(w.ChaseBtn[w.ChaseNumb]->Picture(), FrameRun);
    // The image is row-major with ImageWidth columns, so this is row 109, column 26, and it holds
    // the bar height 110.
    EXPECT_EQ(state().SpectrumImage[std::size_t(109 * Analyser::ImageWidth + 26)], 110);
}
