// The console itself for the device checks: the real window (offscreen) on
// the production services and the real device backends. The interface is
// chosen through the settings file "MemoFile" the console reads at start-up,
// the levels are set by moving the console's faders through their handlers,
// and every message box is answered with its default button, as an operator
// would by pressing Enter.
//
//   lumivor_devicerig <scenario> <report> <seconds>
//
// Scenarios: opendmx, pro-d2xx (and the same as opendmx-loaded and
// pro-d2xx-loaded, run on a busy host), pro-serial, k8062, joystick (K8062 output,
// pan and tilt from a uinput joystick), dravik (parallel port), audio-in (a
// tone played into the loopback sound card reaches the analyser through the
// default input), audio-file (the analyser plays a sound file on the default
// output; what reaches the loopback's other end goes to
// <report folder>/audio-file.capture.raw, 16-bit mono at 44100 Hz).
// The report lists what the console did and held, one item a line:
//   <us> box <text>                     a message box the console showed
//   <us> levels <64 levels in hex>      the console's output levels after a change
//   <us> stick <x> <y>                  the joystick was moved (0..1000 each)
//   <us> joystick <count> <x> <y> <z> levels <64 levels>
//                                       the joystick as the console read it, and its levels
//   <us> parport <client>               the ppdev client holding parport0 (scenario dravik)
//   <us> tone <Hz> <amplitude>          a tone began (audio-in) or is in the file played (audio-file)
//   <us> analyser <phase> bar <rows> threshold <rows> quiet <ticks> chase <state> <number>
//                                       the analyser's bar, its quiet count and the music chase
//   <us> captured <samples>             what the loopback's other end received (audio-file)
//   <us> closing                         the interface is being closed (interface "none") ...
//   <us> closed                          ... and was
// Times are microseconds on the monotonic clock, as in the device logs.

#include "console/lumivor.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "playback/analyser.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::FILE* report = nullptr;

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void note(const std::string& what) {
    std::fprintf(report, "%lld %s\n", static_cast<long long>(nowUs()), what.c_str());
    std::fflush(report);
}

void runEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The settings line: last show, interface, LPT number, three timing counts,
// Pro port, Pro variant, monitor colour, readout scale, audio mode, fade law,
// combine mode.
bool writeSettings(int interface, int proVariant, int audioMode) {
    QFile f(QStringLiteral("MemoFile"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray line = QStringLiteral("\"none\",%1,2,50,20,50,1,%2,0,1,%3,1,0\r\n")
                                .arg(interface)
                                .arg(proVariant)
                                .arg(audioMode)
                                .toLatin1();
    return f.write(line) == line.size();
}

// The file the open dialog is answered with.
QString fileToChoose;

// Answers every modal message box with its default button and every open
// dialog with fileToChoose, and notes them.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                if (!dialog->isVisible()) return;
                note("dialog " + dialog->windowTitle().toStdString() + " -> " + fileToChoose.toStdString());
                dialog->selectFile(fileToChoose);
                QMetaObject::invokeMethod(dialog, "accept"); // as the Open button does
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            note("box " + box->text().simplified().toStdString());
            QPushButton* button = box->defaultButton();
            if (button)
                button->click();
            else
                box->done(0);
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
};

std::string hexLevels(const Lumivor& w) {
    std::string s;
    char b[3];
    for (int c = 1; c <= 64; ++c) {
        std::snprintf(b, sizeof b, "%02x", w.OutputLevels[std::size_t(c)]);
        s += b;
    }
    return s;
}

// Moves the faders of the 64 channels to the levels: in single-preset mode
// (the console's start) two groups of 32, row B after row A; in two-preset
// mode four groups of 16 on row A, preset A being live.
void setLevels(Lumivor& w, const std::function<int(int)>& level) {
    note("moving");
    const bool single = w.SinglePresetMode == 1;
    const int groups = single ? 2 : 4;
    const int perGroup = single ? 32 : 16;
    for (int group = 1; group <= groups; ++group) {
        w.runHandler("PageChoise_Click", [&] { w.PageChoise_Click(std::int16_t(group)); });
        const int offset = (group - 1) * perGroup;
        for (int k = 1; k <= 16; ++k) {
            w.BancoA[std::size_t(k)]->letValue(255 - level(offset + k));
            if (single) w.BancoB[std::size_t(k)]->letValue(255 - level(offset + 16 + k));
        }
    }
    note("levels " + hexLevels(w));
}

// A joystick made through uinput: the kernel's joydev shows it as /dev/input/js0.
class VirtualJoystick {
public:
    bool create() {
        fd_ = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        ::ioctl(fd_, UI_SET_EVBIT, EV_ABS);
        ::ioctl(fd_, UI_SET_EVBIT, EV_KEY);
        for (int axis : {ABS_X, ABS_Y, ABS_Z}) {
            ::ioctl(fd_, UI_SET_ABSBIT, axis);
            uinput_abs_setup abs{};
            abs.code = std::uint16_t(axis);
            abs.absinfo.minimum = 0;
            abs.absinfo.maximum = 1000;
            ::ioctl(fd_, UI_ABS_SETUP, &abs);
        }
        for (int button : {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP})
            ::ioctl(fd_, UI_SET_KEYBIT, button);
        uinput_setup setup{};
        setup.id.bustype = BUS_USB;
        setup.id.vendor = 0x1234;
        setup.id.product = 0x5678;
        std::strcpy(setup.name, "Lumivor test stick");
        return ::ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ::ioctl(fd_, UI_DEV_CREATE) == 0;
    }
    // Positions 0..1000 on the device's own scale.
    void move(int x, int y, int z) {
        send(EV_ABS, ABS_X, x);
        send(EV_ABS, ABS_Y, y);
        send(EV_ABS, ABS_Z, z);
        send(EV_SYN, SYN_REPORT, 0);
    }
    ~VirtualJoystick() {
        if (fd_ >= 0) {
            ::ioctl(fd_, UI_DEV_DESTROY);
            ::close(fd_);
        }
    }

private:
    void send(int type, int code, int value) {
        input_event e{};
        e.type = std::uint16_t(type);
        e.code = std::uint16_t(code);
        e.value = value;
        if (::write(fd_, &e, sizeof e) != sizeof e) note("joystick event lost");
    }
    int fd_ = -1;
};

// The loopback sound card's second device: what is played there is recorded
// on the first (the console's default input), and what the console plays on
// the first is recorded there.
constexpr unsigned ToneRate = 44100;
constexpr const char* LoopbackEnd = "plughw:Loopback,1,0";
// The tone: in the analyser's opening band 2 (FFT bins 1 and 2 of 21.5 Hz each).
constexpr double ToneHz = 32;

snd_pcm_t* openLoopbackEnd(snd_pcm_stream_t direction) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, LoopbackEnd, direction, 0) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, ToneRate, 1,
                           100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

std::vector<std::int16_t> sine(double hz, double amplitude, std::size_t samples) {
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] =
            std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / ToneRate)));
    return out;
}

// Plays a tone into the loopback until destroyed.
class TonePlayer {
public:
    bool start(double hz, double amplitude) {
        pcm_ = openLoopbackEnd(SND_PCM_STREAM_PLAYBACK);
        if (!pcm_) return false;
        // Whole periods, so the loop joins without a click.
        const auto period = std::size_t(std::lround(ToneRate / hz));
        block_ = sine(hz, amplitude, period * std::max<std::size_t>(1, 4096 / period));
        thread_ = std::thread([this] {
            while (!stop_) {
                const auto n = snd_pcm_writei(pcm_, block_.data(), block_.size());
                if (n < 0 && snd_pcm_recover(pcm_, int(n), 1) < 0) return;
            }
        });
        return true;
    }
    ~TonePlayer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pcm_) snd_pcm_close(pcm_);
    }

private:
    snd_pcm_t* pcm_ = nullptr;
    std::vector<std::int16_t> block_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Records from the loopback for a while; empty when it cannot.
std::vector<std::int16_t> captureLoopback(int ms) {
    snd_pcm_t* pcm = openLoopbackEnd(SND_PCM_STREAM_CAPTURE);
    if (!pcm) return {};
    std::vector<std::int16_t> samples(std::size_t(ToneRate) * std::size_t(ms) / 1000);
    std::size_t done = 0;
    while (done < samples.size()) {
        const auto n = snd_pcm_readi(pcm, samples.data() + done, samples.size() - done);
        if (n < 0) {
            if (snd_pcm_recover(pcm, int(n), 1) < 0) break;
            continue;
        }
        done += std::size_t(n);
    }
    snd_pcm_close(pcm);
    samples.resize(done);
    return samples;
}

// A 16-bit mono WAV file.
bool writeWav(const QString& path, const std::vector<std::int16_t>& samples) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const auto data = std::uint32_t(samples.size() * 2);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF");
    u32(36 + data);
    f.write("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(ToneRate);
    u32(ToneRate * 2);
    u16(2);
    u16(16);
    f.write("data");
    u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), qint64(data));
    return f.error() == QFile::NoError;
}

// The analyser's bar (rows filled in its band's column), its quiet count and the music chase.
void noteAnalyser(Lumivor& w, const std::string& phase) {
    Analyser& a = w.analyser();
    int rows = 0;
    const int column = 13 * a.SelectedBand;
    for (int r = 0; r < Analyser::ImageHeight; ++r)
        if (a.SpectrumImage[std::size_t(r * Analyser::ImageWidth + column)] != 0) ++rows;
    note("analyser " + phase + " bar " + std::to_string(rows) + " threshold " +
         std::to_string(a.TriggerThreshold) + " quiet " + std::to_string(a.NoAudioTicks) + " chase " +
         std::to_string(w.ChaseState) + " " + std::to_string(w.ChaseNumb));
}

// Sound-to-light: the music-chase key opens the analyser on the source of the
// Audio menu (the settings file's audio mode).
void runAudio(Lumivor& console, int audioMode, int seconds, const QString& reportFolder) {
    console.runHandler("SSCommand10_Click", [&] { console.SSCommand10_Click(); });
    runEvents(seconds * 1000 / 3);
    std::unique_ptr<TonePlayer> tone;
    if (audioMode == 1) {
        noteAnalyser(console, "silent");
        tone = std::make_unique<TonePlayer>();
        if (!tone->start(ToneHz, 0.8)) note("error cannot play into " + std::string(LoopbackEnd));
        note("tone " + std::to_string(int(ToneHz)) + " 0.8");
        runEvents(seconds * 1000 / 3);
        noteAnalyser(console, "tone");
    } else {
        const auto captured = captureLoopback(1500);
        QFile raw(reportFolder + QStringLiteral("/audio-file.capture.raw"));
        if (raw.open(QIODevice::WriteOnly))
            raw.write(reinterpret_cast<const char*>(captured.data()), qint64(captured.size() * 2));
        note("captured " + std::to_string(captured.size()));
        noteAnalyser(console, "playing");
    }
    console.runHandler("SSCommand10_Click", [&] { console.SSCommand10_Click(); });
}

struct Scenario {
    const char* name;
    int interface; // Scelta in the settings file
    int proVariant;
    int audioMode = 0; // 1 line in, 2 a file
};
constexpr Scenario scenarios[] = {
    {"opendmx", 2, 2},        {"pro-d2xx", 5, 2},        {"pro-serial", 5, 1},  {"k8062", 3, 2},
    {"joystick", 3, 2},       {"dravik", 1, 2},          {"audio-in", 6, 2, 1}, {"audio-file", 6, 2, 2},
    {"opendmx-loaded", 2, 2}, {"pro-d2xx-loaded", 5, 2}, {"none", 6, 2},
};

int first(int c) {
    // Every level once in a while, the Pro's delimiters among them, and a run
    // of dark channels in the middle (the K8062 skips such runs).
    static const int special[] = {0, 255, 0x7E, 0xE7, 1, 128};
    if (c >= 40 && c <= 49) return 0;
    return c <= 6 ? special[c - 1] : (c * 37 + 11) % 256;
}
int second(int c) {
    // Dark from the start: the K8062's first packet skips them.
    return c <= 8 ? 0 : (c * 101 + 60) % 256;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <scenario> <report> <seconds>\n", argv[0]);
        return 2;
    }
    const Scenario* scenario = nullptr;
    for (const Scenario& s : scenarios)
        if (std::strcmp(s.name, argv[1]) == 0) scenario = &s;
    if (!scenario) {
        std::fprintf(stderr, "unknown scenario %s\n", argv[1]);
        return 2;
    }
    report = std::fopen(argv[2], "w");
    if (!report) {
        std::perror(argv[2]);
        return 1;
    }
    const int seconds = std::atoi(argv[3]);
    const bool joystick = std::strcmp(scenario->name, "joystick") == 0;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    VirtualJoystick stick;
    if (joystick) {
        if (!stick.create()) {
            note("error cannot create a joystick through /dev/uinput");
            return 1;
        }
        stick.move(500, 500, 500);
        runEvents(300); // joydev makes js0
    }

    QTemporaryDir workDir;
    if (!workDir.isValid() || !QDir::setCurrent(workDir.path()) ||
        !writeSettings(scenario->interface, scenario->proVariant, scenario->audioMode)) {
        note("error cannot prepare the working directory");
        return 1;
    }
    BoxAnswerer boxes;
    Lumivor console;
    console.runHandler("Form_Load", [&] { console.Form_Load(); });
    console.show();
    runEvents(500);
    note("started interface " + std::to_string(console.Scelta) + " tick " +
         std::to_string(console.HiResTimer20->isEnabled() ? int(console.HiResTimer20->interval()) : 0));

    if (scenario->audioMode == 2) {
        fileToChoose = workDir.filePath(QStringLiteral("tone.wav"));
        writeWav(fileToChoose, sine(ToneHz, 0.5, ToneRate * 2));
        note("tone " + std::to_string(int(ToneHz)) + " 0.5");
    }
    if (scenario->audioMode != 0) {
        runAudio(console, scenario->audioMode, seconds,
                 QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath());
    } else if (joystick) {
        setLevels(console, [](int) { return 0; });
        console.runHandler("PageChoise_Click", [&] { console.PageChoise_Click(1); });
        console.runHandler("Pan_Click", [&] { console.Pan_Click(); });
        console.runHandler("AllLight_Click", [&] { console.AllLight_Click(3); });
        console.runHandler("Tilt_Click", [&] { console.Tilt_Click(); });
        console.runHandler("AllLight_Click", [&] { console.AllLight_Click(4); });
        const int positions[][2] = {{1000, 0}, {0, 1000}, {250, 750}};
        for (const auto& p : positions) {
            note("stick " + std::to_string(p[0]) + " " + std::to_string(p[1]));
            stick.move(p[0], p[1], 500);
            runEvents(seconds * 1000 / 3);
            note("joystick " + std::to_string(console.JoyCount(true)) + " " +
                 std::to_string(console.JoyPosition.X) + " " + std::to_string(console.JoyPosition.Y) + " " +
                 std::to_string(console.JoyPosition.Z) + " levels " + hexLevels(console));
        }
    } else {
        setLevels(console, first);
        runEvents(seconds * 1000 / 2);
        setLevels(console, second);
        runEvents(seconds * 1000 / 2);
    }
    if (std::strcmp(scenario->name, "dravik") == 0) {
        // The ppdev client holding the port now (the console keeps it until it ends).
        QFile active(QStringLiteral("/proc/sys/dev/parport/parport0/devices/active"));
        note("parport " + (active.open(QIODevice::ReadOnly) ? active.readAll().trimmed().toStdString()
                                                            : std::string("unreadable")));
    }
    note("closing");
    console.runHandler("Nessuna_Click", [&] { console.Nessuna_Click(); });
    note("closed");
    runEvents(200);
    std::fclose(report);
    return 0;
}
