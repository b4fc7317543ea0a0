// The console's settings from arbitrary bytes: the same bytes are read as the
// settings "MemoFile" (with the show and chases it names), the chase file and
// the audio-chase file, by the functions the console loads them with.
// Whatever the bytes, what was read stays within the ranges the console
// indexes with, and what the console writes back reads back the same.

#include "consolefiles.h"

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

void forgetSettings(Lumivor& w) {
    w.LastShowFile = QStringLiteral("forgotten");
    w.Scelta = w.LptNumber = w.ProPortNumb = w.ProVariant = w.ModoAudio = 77;
    w.Primo = w.Secondo = w.Terzo = w.MonitorColour = w.Grad = -77;
}

// A show name the console opens in its working folder only.
bool plainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void settingsFile(Lumivor& w, const QByteArray& bytes) {
    put(w.SettingsFileName, bytes);
    w.LoadSettings();
    // The show and chases it names are loaded with it.
    FUZZ_CHECK(plainName(w.LastShowFile));
    FUZZ_CHECK(w.ShowPath == w.LastShowFile);
    FUZZ_CHECK(w.Label2[50]->Caption() == w.LastShowFile);
    checkShow(w);
    checkChases(w);

    const Settings read = settingsOf(w);
    w.WriteFile();
    forgetSettings(w);
    w.LoadSettings();
    FUZZ_CHECK(settingsOf(w) == read);
}

void chaseFile(Lumivor& w, const QByteArray& bytes) {
    put(w.ChaseFileName, bytes);
    w.ReadChaseFile();
    checkChases(w);

    const Chases read = chasesOf(w);
    w.WriteChaseFile();
    forgetChases(w);
    w.ReadChaseFile();
    FUZZ_CHECK(chasesOf(w) == read);
}

void audioChaseFile(Lumivor& w, const QByteArray& bytes) {
    put(w.AudioChaseFileName, bytes);
    w.ReadAudioChaseFile();
    FUZZ_CHECK(inRange(w.ChaseNumb, 1, ChaseCount));

    const std::int16_t read = w.ChaseNumb;
    w.WriteAudioChaseFile();
    w.ChaseNumb = -7;
    w.ReadAudioChaseFile();
    FUZZ_CHECK(w.ChaseNumb == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lumivor& w = fuzz::console().w;
    // Each input starts from an empty folder, so a run repeats exactly.
    for (const QString& name : {w.SettingsFileName, w.ChaseFileName, w.AudioChaseFileName})
        QFile::remove(name);
    w.ClearShowMemory();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    settingsFile(w, bytes);
    chaseFile(w, bytes);
    audioChaseFile(w, bytes);
    return 0;
}
