// The console's settings "MemoFile" from arbitrary bytes, read by the function
// the console starts with (LoadSettings), with the show it names and the chase
// file (there is none: its reader takes the defaults). Whatever the bytes, the
// show name is a plain name shown on the console, what was read stays within
// the ranges the console indexes with, and settings that read, written back by
// the console, read back the same, chases and all. The console is made once;
// each input starts from what the reader touches as the console started.

#include "consolefiles.h"

#include <QAction>

#include <array>
#include <utility>
#include <cstddef>
#include <cstdint>

using namespace fuzz;

namespace {

struct Settings {
    QString show;
    std::uint8_t scelta, lptNumber;
    std::int16_t primo, secondo, terzo;
    std::uint8_t proPort, proVariant;
    std::int16_t monitorColour, grad;
    std::uint8_t modoAudio;
    bool operator==(const Settings&) const = default;
};

Settings settingsOf(const Lumivor& w) {
    return {w.LastShowFile, w.Scelta,     w.LptNumber,     w.Primo, w.Secondo,  w.Terzo,
            w.ProPortNumb,  w.ProVariant, w.MonitorColour, w.Grad,  w.ModoAudio};
}

void setSettings(Lumivor& w, const Settings& s) {
    w.LastShowFile = s.show;
    w.Scelta = s.scelta;
    w.LptNumber = s.lptNumber;
    w.Primo = s.primo;
    w.Secondo = s.secondo;
    w.Terzo = s.terzo;
    w.ProPortNumb = s.proPort;
    w.ProVariant = s.proVariant;
    w.MonitorColour = s.monitorColour;
    w.Grad = s.grad;
    w.ModoAudio = s.modoAudio;
}

void forgetSettings(Lumivor& w) {
    setSettings(w, {QStringLiteral("forgotten"), 77, 77, -77, -77, -77, 77, 77, -77, -77, 77});
}

// A show name the console opens in its working folder only.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Everything the reader touches, directly and through the show and chase
// readers and the port choice it makes.
struct Touched {
    Settings settings;
    QString showPath;
    std::int16_t lptBase;
    std::array<bool, 6> ports;
    QString showCaption, chaseCaption;
    QColor showColour;
    Chases chases;
    decltype(ConsoleState::ShowMemory) show;
};

std::array<QAction*, 6> ports(const Lumivor& w) {
    return {w.Par1, w.Par2, w.Par3, w.Par1B, w.Par2B, w.Par3B};
}

Touched touched(const Lumivor& w) {
    Touched t{settingsOf(w), w.ShowPath, w.LptBase, {}, w.Label2[50]->Caption(), w.Label4[0]->Caption(),
              w.Label2[50]->ForeColor(), chasesOf(w), w.ShowMemory};
    for (std::size_t i = 0; i < t.ports.size(); ++i)
        t.ports[i] = ports(w)[i]->isChecked();
    return t;
}

void restore(Lumivor& w, const Touched& t) {
    setSettings(w, t.settings);
    w.ShowPath = t.showPath;
    w.LptBase = t.lptBase;
    for (std::size_t i = 0; i < t.ports.size(); ++i)
        ports(w)[i]->setChecked(t.ports[i]);
    w.Label2[50]->setCaption(t.showCaption);
    w.Label4[0]->setCaption(t.chaseCaption);
    w.Label2[50]->setForeColor(t.showColour);
    setChases(w, t.chases);
    w.ShowMemory = t.show;
}

// What a settings file that does not read leaves (the Pro variant excepted:
// one read before the failure stays).
bool likeUnread(Settings s) {
    s.proVariant = 0;
    return s == Settings{QStringLiteral("none"), SceltaNone, 2, 50, 20, 50, 8, 0, 3, 1, 2};
}

void settingsFile(Lumivor& w, const Touched& start, const QByteArray& bytes) {
    put(w.SettingsFileName, bytes);
    w.LoadSettings();
    FUZZ_CHECK(plainName(w.LastShowFile));
    FUZZ_CHECK(w.ShowPath == w.LastShowFile);
    FUZZ_CHECK(w.Label2[50]->Caption() == w.LastShowFile);
    // A port it names is chosen, on both menus.
    if (inRange(w.LptNumber, 1, 3)) {
        constexpr std::int16_t addresses[] = {0x278, 0x378, 0x3BC};
        FUZZ_CHECK(w.LptBase == addresses[w.LptNumber - 1]);
        for (std::size_t i = 0; i < 6; ++i)
            FUZZ_CHECK(ports(w)[i]->isChecked() == (int(i % 3) + 1 == w.LptNumber));
    }
    // The show it names is read when it is there (it may be this very file).
    if (QFile::exists(w.ShowPath))
        checkShow(w);
    else
        FUZZ_CHECK(w.ShowMemory == start.show);
    checkChases(w);

    // What did not read takes the same values each time: their round trip is
    // checked once.
    static bool unreadChecked = false;
    const Settings read = settingsOf(w);
    if (likeUnread(read) && std::exchange(unreadChecked, true)) return;
    const Chases chases = chasesOf(w);
    w.WriteFile();
    forgetSettings(w);
    forgetChases(w);
    w.LoadSettings();
    FUZZ_CHECK(settingsOf(w) == read);
    FUZZ_CHECK(chasesOf(w) == chases);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lumivor& w = fuzz::console().w;
    static const Touched start = [&w] {
        w.ClearShowMemory();
        return touched(w);
    }();
    // Each input starts from the console as it started, without a chase file.
    restore(w, start);
    QFile::remove(w.ChaseFileName);
    settingsFile(w, start, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
