// The console's text files: the settings "MemoFile", the show file, the chase
// file "Chasefile" and the audio-chase file "ChaseAudioFile". Each operation
// opens its file, moves all values in one pass and closes it again; only
// saving the show passes its failure on, the others fall back as below.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/records.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

constexpr int ChaseValues = 5;

// What a missing or unreadable chase file leaves: chase k plays the whole of page k, slowest.
void defaultChases(ConsoleState& s) {
    for (int k = 1; k <= ChaseCount; ++k) {
        s.ChaseBeginPage[k] = static_cast<std::int16_t>(k);
        s.ChaseBeginSub[k] = 1;
        s.ChaseEndPage[k] = static_cast<std::int16_t>(k);
        s.ChaseEndSub[k] = SubmasterCount;
        s.ChaseRate[k] = 1;
        s.ChaseStep[k] = 0;
    }
}

// The settings keep only a show's name, which is opened in the current directory;
// anything else (a path, an empty or special name) would open a file elsewhere. A
// name with a double quote (possible only unquoted) cannot be written back between
// quotes: the next start would read another name.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && !name.contains(QLatin1Char('"'));
}

} // namespace

void Lumivor::SaveShowFile() {
    records::Writer w;
    for (int row = 1; row <= ShowStoredRows; ++row) {
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            w.integer(ShowMemory[row][col]);
        w.endLine();
    }
    w.commit(ShowPath); // a failure goes to the command that saves
}

std::vector<std::int16_t> Lumivor::ReadShowValues(const QString& path) {
    records::Reader r = records::Reader::open(path);
    std::vector<std::int16_t> values;
    values.reserve(ShowStoredRows * ShowMemoryColumns);
    try {
        while (values.size() < std::size_t(ShowStoredRows * ShowMemoryColumns)) {
            std::int16_t v = r.int16();
            // Levels and fade times feed code built for their ranges.
            const int col = int(values.size() % ShowMemoryColumns) + 1;
            if (col <= ChannelCount)
                v = std::clamp<std::int16_t>(v, 0, 255);
            else if (col == ShowFadeTimeColumn)
                v = std::clamp<std::int16_t>(v, 0, 900);
            values.push_back(v);
        }
    } catch (const ConsoleError&) {
        // Stops at the first bad value, keeping what was read before it.
    }
    return values;
}

void Lumivor::TakeShowValues(const std::vector<std::int16_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        ShowMemory[int(i / ShowMemoryColumns) + 1][int(i % ShowMemoryColumns) + 1] = values[i];
}

void Lumivor::LoadShowFile() {
    try {
        TakeShowValues(ReadShowValues(ShowPath));
    } catch (const ConsoleError&) {
        // A file that cannot be opened leaves the show memory as it was; no message.
    }
}

void Lumivor::ClearShowMemory() {
    for (int row = 1; row <= ShowStoredRows; ++row)
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            ShowMemory[row][col] = 0;
}

void Lumivor::WriteFile() {
    LastShowFile = Label2[50]->Caption();
    records::Writer w;
    w.string(LastShowFile);
    w.integer(Scelta);
    w.integer(LptNumber);
    w.integer(Primo);
    w.integer(Secondo);
    w.integer(Terzo);
    w.integer(ProPortNumb);
    w.integer(ProVariant);
    w.integer(MonitorColour);
    w.integer(Grad);
    w.integer(ModoAudio);
    w.integer(1); // fade law
    w.integer(0); // submaster combine mode
    w.endLine();
    try {
        w.commit(SettingsFileName);
    } catch (const ConsoleError&) {
        return; // silently; the chase file is then not written either
    }
    WriteChaseFile();
}

void Lumivor::LoadSettings() {
    try {
        records::Reader r = records::Reader::open(SettingsFileName);
        // Each value lands in its variable as it is read, so a failure after item 8
        // leaves the Pro variant that was read.
        LastShowFile = r.string();
        Scelta = r.byte();
        LptNumber = r.byte();
        Primo = r.int16();
        Secondo = r.int16();
        Terzo = r.int16();
        ProPortNumb = r.byte();
        ProVariant = r.byte();
        MonitorColour = r.int16();
        Grad = r.int16();
        ModoAudio = r.byte();
        r.int16(); // fade law: always 1, set again by start-up
        r.int16(); // combine mode: always 0
    } catch (const ConsoleError&) {
        LastShowFile = QStringLiteral("none");
        ShowPath = LastShowFile;
        Label2[50]->setCaption(LastShowFile);
        Label2[50]->setForeColor(QColor(LegendOn));
        Scelta = SceltaNone;
        LptBase = 0x378;
        Par1->setChecked(false);
        Par2->setChecked(true);
        Par3->setChecked(false);
        Par1B->setChecked(false);
        Par2B->setChecked(true);
        Par3B->setChecked(false);
        LptNumber = 2;
        ProPortNumb = 8;
        Primo = 50;
        Secondo = 20;
        Terzo = 50;
        Grad = 1;
        MonitorColour = 3;
        ModoAudio = 2;
        // An existing chase file is read all the same, so that the settings write that
        // follows does not replace its definitions with the defaults.
        if (!ChaseFileName.isEmpty() && QFileInfo::exists(ChaseFileName)) ReadChaseFile();
        return;
    }

    if (!isPlainFileName(LastShowFile)) LastShowFile = QStringLiteral("none");
    ShowPath = LastShowFile;
    Label2[50]->setCaption(LastShowFile);
    Label2[50]->setForeColor(QColor(LegendOn));
    LoadShowFile();
    ReadChaseFile();
    switch (LptNumber) {
    case 1:
        Par1_Click();
        break;
    case 2:
        Par2_Click();
        break;
    case 3:
        Par3_Click();
        break;
    default:
        break;
    }
}

void Lumivor::WriteChaseFile() {
    records::Writer w;
    for (int k = 1; k <= ChaseCount; ++k) {
        w.integer(ChaseBeginPage[k]);
        w.integer(ChaseBeginSub[k]);
        w.integer(ChaseEndPage[k]);
        w.integer(ChaseEndSub[k]);
        w.integer(ChaseRate[k]);
        w.endLine();
    }
    try {
        w.commit(ChaseFileName);
    } catch (const ConsoleError&) {
        // The definitions in memory stay as they are; the next write stores them.
        Label4[0]->setCaption(QStringLiteral("err"));
    }
}

void Lumivor::ReadChaseFile() {
    std::array<std::array<std::int16_t, ChaseValues>, ChaseCount + 1> read{};
    try {
        records::Reader r = records::Reader::open(ChaseFileName);
        for (int k = 1; k <= ChaseCount; ++k)
            for (int v = 0; v < ChaseValues; ++v) {
                // Pages and submasters 1..24, rate 1..255: anything else would index past
                // the pages or stall the chase timer, so it counts as a bad file.
                const long long max = v == ChaseValues - 1 ? 255 : SubmasterCount;
                const std::int16_t value = r.int16();
                if (value < 1 || value > max)
                    throw ConsoleError(records::Overflow, QStringLiteral("Overflow"));
                read[k][v] = value;
            }
    } catch (const ConsoleError&) {
        Label4[0]->setCaption(QStringLiteral("err"));
        defaultChases(*this);
        return;
    }
    for (int k = 1; k <= ChaseCount; ++k) {
        ChaseBeginPage[k] = read[k][0];
        ChaseBeginSub[k] = read[k][1];
        ChaseEndPage[k] = read[k][2];
        ChaseEndSub[k] = read[k][3];
        ChaseRate[k] = read[k][4];
        ChaseStep[k] = static_cast<std::int16_t>(ChaseBeginSub[k] - 1);
    }
}

void Lumivor::WriteAudioChaseFile() {
    records::Writer w;
    w.integer(ChaseNumb);
    w.endLine();
    try {
        w.commit(AudioChaseFileName);
    } catch (const ConsoleError&) {
        // Not reported; ChaseNumb stays as it is.
    }
}

void Lumivor::ReadAudioChaseFile() {
    try {
        records::Reader r = records::Reader::open(AudioChaseFileName);
        const std::int16_t chase = r.int16();
        // A chase number outside 1..9 would index past the chase table.
        ChaseNumb = chase >= 1 && chase <= ChaseCount ? chase : 1;
    } catch (const ConsoleError&) {
        ChaseNumb = 1;
    }
}
