/*
 * Runs the sound-to-light analyser window. Form_Load shows the trigger settings, checks the audio
 * library version and starts either file playback or line-in recording, depending on ModoAudio. It
 * then enables a 25 ms timer whose tick fetches the spectrum, lets the shared Analyser draw and
 * trigger, and repaints the window. Closing the window runs Form_Unload, which stops the tick and
 * frees whichever device StartedSource records. The console keeps at most one such window in
 * frmSpectrumForm.
 */
#include "playback/spectrumwindow.h"

#include "console/lumivor.h"
#include "platform/audio.h"
#include "platform/filedialog.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/program.h"
#include "playback/analyser.h"
#include "playback/audiotrigger.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cstring>

namespace audio = platform::audio;

namespace {

constexpr double TickMs = 25;
constexpr std::uint32_t SampleRate = 44100;
constexpr int DefaultDevice = -1;
// Only the upper 16 bits of GetVersion() are compared, so any value of the lower 16 bits passes.
constexpr std::uint32_t RequiredVersion = 0x0204;

const QString WrongVersionText = QStringLiteral("An incorrect version of BASS.DLL was loaded");
const QString NoDeviceText = QStringLiteral("Can't initialize device");
const QString NotPlayableText = QStringLiteral("Selected file couldn't be played!");
const QString NoAudioText = QStringLiteral("NO AUDIO IN");
const QString PlayDialogTitle = QStringLiteral("Select a file to play");
const QString PlayDialogFilter = QStringLiteral(
    "playable files|*.mo3;*.xm;*.mod;*.s3m;*.it;*.mtm;*.umx;*.mp3;*.mp2;*.mp1;*.ogg;*.wav;*.aif|"
    "All files|*.*");
// Explorer style, the file must exist, no read-only box.
constexpr std::uint32_t PlayDialogFlags =
    0x80000 | platform::FileDialogFlag::FileMustExist | platform::FileDialogFlag::HideReadOnly;

// Runs on the recording thread: the samples are not needed (the spectrum is
// fetched from the channel), recording just goes on.
bool RecordingCallback(audio::Handle, const void*, std::uint32_t, void*) {
    return true;
}

} // namespace

frmSpectrum::frmSpectrum(Lumivor& console, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      console_(console) {
    console_.analyser(); // created on first use
    state_ = console_.AnalyserState;
    setObjectName(QStringLiteral("frmSpectrum"));
    setWindowTitle(QStringLiteral("Spectrum "));
    // Closing deletes the window, which is why Form_Unload clears frmSpectrumForm: otherwise the
    // console would keep a dangling pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    // With no primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    tmrSpectrum = new platform::HiResTimer(QStringLiteral("tmrSpectrum"), this);
    tmrSpectrum->setInterval(TickMs);
    // The tick stays off until Form_Load has started a source and set AudioChannel.
    tmrSpectrum->setEnabled(false);
    connect(tmrSpectrum, &platform::HiResTimer::Timer, this, [this] {
        console_.runHandler("frmSpectrum.tmrSpectrum_Timer", [this] { tmrSpectrum_Timer(); });
    });
}

frmSpectrum::~frmSpectrum() {
    // Destroyed while loaded only when the program ends: no closing steps
    // then, but the devices are let go.
    if (loaded_) releaseAudio();
}

bool frmSpectrum::Form_Load() {
    // Form1 is a QPointer, so it becomes null if the settings window is deleted first, and
    // Form_Unload checks it.
    auto* settings = new AudioTriggerSettings(console_, state_, this);
    Form1 = settings;
    settings->Form_Load();
    settings->show();

    // On a wrong version the program is ended and false is returned, so LoadSpectrum clears its
    // pointer and deletes this window.
    if ((audio::GetVersion() >> 16) != RequiredVersion) {
        platform::MsgBox(WrongVersionText, platform::MsgButtons::OKOnly, platform::MsgIcon::Critical);
        platform::endProgram(0);
        return false;
    }

    // Set before any source starts, so the destructor and Form_Unload release whatever
    // StartedSource ends up naming, even after a failed start.
    loaded_ = true;
    console_.AudioOn = 1;
    Analyser& s = *state_;
    s.StartedSource = 0;
    if (console_.ModoAudio == 2) {
        s.StartedSource = 2;
        if (!audio::Init(DefaultDevice, SampleRate, 0)) platform::MsgBox(NoDeviceText);
        // A cancelled dialog or an unplayable file frees the output device at once.
        if (!PlayFile()) audio::Free();
    } else if (console_.ModoAudio == 1) {
        s.StartedSource = 1;
        if (!audio::RecordInit(DefaultDevice)) Error_(NoDeviceText);
        // This records one channel at 44100 Hz, and the returned handle is what each tick reads
        // its spectrum and level from.
        s.AudioChannel = audio::RecordStart(SampleRate, 1, 0, RecordingCallback, nullptr);
    }
    tmrSpectrum->setEnabled(true);
    return true;
}

bool frmSpectrum::PlayFile() {
    platform::FileDialogRequest request;
    request.title = PlayDialogTitle;
    request.filter = PlayDialogFilter;
    request.filterIndex = 1;
    request.flags = PlayDialogFlags;
    // The console opens its settings, chase and show files by bare name in
    // the current directory; a music folder must not become that directory.
    const QString consoleDir = platform::currentDirectory();
    const platform::FileDialogResult chosen = platform::getOpenFileName(request);
    platform::setCurrentDirectory(consoleDir);
    if (!chosen.accepted) return false;

    Analyser& s = *state_;
    // The previous channel may be a stream or a music, so both free calls run before the handle is
    // reused.
    audio::StreamFree(s.AudioChannel);
    audio::MusicFree(s.AudioChannel);
    // The file is tried as a looping stream first and, if that returns 0, as looping music with
    // ramping.
    s.AudioChannel = audio::StreamCreateFile(chosen.filePath, 0, 0, audio::SampleLoop);
    if (s.AudioChannel == 0)
        s.AudioChannel = audio::MusicLoad(chosen.filePath, 0, 0, audio::MusicRamp | audio::SampleLoop, 0);
    if (s.AudioChannel == 0) {
        Error_(NotPlayableText);
        return false;
    }
    audio::ChannelPlay(s.AudioChannel, false);
    return true;
}

void frmSpectrum::Error_(const QString& text) {
    // The text reads, for example, "Can't initialize device", two line breaks, then "error code: "
    // and the number ErrorGetCode returns.
    platform::MsgBox(text + QStringLiteral("\r\n\r\nerror code: ") + QString::number(audio::ErrorGetCode()),
                     platform::MsgButtons::OKOnly, platform::MsgIcon::Exclamation,
                     platform::MsgDefault::First, QStringLiteral("Error"));
}

void frmSpectrum::tmrSpectrum_Timer() {
    UpdateSpectrum();
}

void frmSpectrum::UpdateSpectrum() {
    Analyser& s = *state_;
    // A failed fetch leaves zeros: no bar, no step.
    std::array<float, Analyser::FftBins> bins{};
    audio::ChannelGetData(s.AudioChannel, bins.data(), audio::DataFft2048);
    // The analyser decides when the band reaches the threshold and calls back, and the console
    // then steps the music chase.
    s.DrawBar(bins, [this] { console_.MusiChase(); });
    update();
    // ModoAudio is passed along so the quiet-input count can depend on which source is running.
    s.CountQuiet(audio::ChannelGetLevel(s.AudioChannel), console_.ModoAudio);
}

void frmSpectrum::Form_Unload(std::int16_t&) {
    // This guards against running the closing steps twice.
    if (!loaded_) return;
    tmrSpectrum->setEnabled(false);
    releaseAudio();
    loaded_ = false;
    console_.AudioOn = 0;
    if (Form1 && Form1->isLoaded()) Form1->close();
    if (console_.frmSpectrumForm == this) console_.frmSpectrumForm = nullptr;
}

void frmSpectrum::releaseAudio() {
    // Freeing the output device also ends the file playing on it.
    if (state_->StartedSource == 2) audio::Free();
    if (state_->StartedSource == 1) audio::RecordFree();
    state_->StartedSource = 0;
}

void frmSpectrum::paintEvent(QPaintEvent*) {
    const Analyser& s = *state_;
    // The picture uses one byte per pixel as an index into the palette, so each row copy below
    // moves exactly ImageWidth bytes.
    QImage picture(Analyser::ImageWidth, Analyser::ImageHeight, QImage::Format_Indexed8);
    const auto& palette = Analyser::Palette();
    picture.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    // Row 0 of the analyser's picture is the bottom row.
    for (int r = 0; r < Analyser::ImageHeight; ++r)
        std::memcpy(picture.scanLine(Analyser::ImageHeight - 1 - r),
                    s.SpectrumImage.data() + r * Analyser::ImageWidth, Analyser::ImageWidth);
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
    if (s.NoAudioShown) {
        const QFontMetrics metrics(font());
        // This centres the text. A text 100 px wide in a picture 360 px wide starts at left = 130.
        const int left = (Analyser::ImageWidth - metrics.horizontalAdvance(NoAudioText)) / 2;
        const int top = (Analyser::ImageHeight - metrics.height()) / 2;
        painter.setPen(Qt::white);
        // drawText places text by its baseline, so the ascent is added to the top of the centred
        // box.
        painter.drawText(left, top + metrics.ascent(), NoAudioText);
    }
}

void frmSpectrum::closeEvent(QCloseEvent* event) {
    std::int16_t cancel = 0;
    // The cancel flag is ignored and the event is always accepted, so the window always closes and
    // then deletes itself.
    console_.runHandler("frmSpectrum.Form_Unload", [&] { Form_Unload(cancel); });
    event->accept();
}

bool Lumivor::LoadSpectrum() {
    // Only one analyser window exists at a time, and a second request just raises it.
    if (frmSpectrumForm && frmSpectrumForm->isLoaded()) {
        frmSpectrumForm->raise();
        return true;
    }
    // A window of its own, not a child of the main window: the submaster
    // editor disables the main window, and sound-to-light must stay usable
    // meanwhile. The main window deletes it when it goes.
    auto* window = new frmSpectrum(*this, nullptr);
    frmSpectrumForm = window;
    if (!window->Form_Load()) {
        frmSpectrumForm = nullptr;
        window->deleteLater();
        return false;
    }
    window->show();
    return true;
}

void Lumivor::UnloadSpectrum() {
    // close() runs closeEvent, which in turn runs Form_Unload.
    if (frmSpectrumForm && frmSpectrumForm->isLoaded()) frmSpectrumForm->close();
}
