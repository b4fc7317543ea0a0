// Editing the shown submaster of the submaster editor: typed values, taken by
// the tick, and the keys "copy", "paste", "all", "reset" and "del".

#include "console/lumivor.h"
#include "editor/subeditor.h"
#include "editor/valuebox.h"

#include <QComboBox>

#include <cmath>

namespace {

const QColor ChangedGreen(0, 255, 0);

constexpr std::int16_t Backspace = 8, Enter = 13;
constexpr int MostPercent = 100, MostLevel = 255, MostSeconds = 900;

bool takenKey(std::int16_t key) {
    return (key >= '0' && key <= '9') || key == Backspace || key == Enter;
}

// The number a text begins with: blanks, a sign, digits and a fraction; 0 when none.
double leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QString number;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) number += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    if (!digits) return 0.0;
    return number.toDouble();
}

} // namespace

void SubEdit::Text1_KeyPress(std::int16_t Index, std::int16_t KeyAscii) {
    if (Index < 1 || Index > TimeBox) return;
    // A value typed into another box before the tick is taken before its record is replaced.
    if (LastEditedBox != 0 && LastEditedBox != Index) validateTyped();
    Text1[std::size_t(Index)]->setForeColor(ChangedGreen);
    LastEditedBox = Index;
    LastEditKey = KeyAscii;
}

void SubEdit::validateTyped() {
    const int b = LastEditedBox;
    if (b < 1 || b > TimeBox) return;
    ValueBox* box = Text1[std::size_t(b)];
    if (!takenKey(LastEditKey)) box->clear();
    const bool percent = console_.Grad == 1;
    const int limit = b == TimeBox ? MostSeconds : (percent ? MostPercent : MostLevel);
    const double typed = leadingNumber(box->text());
    if (typed < 0 || typed > limit) box->clear();
    const double x = leadingNumber(box->text());
    const double s = (b != TimeBox && percent) ? std::floor(x * MostLevel / MostPercent) : x;
    // Compared as it would be stored: a fraction such as "2.5" is the whole 2 once stored,
    // and must not count as a change again on every tick.
    const auto value = static_cast<std::int16_t>(std::nearbyint(s));
    std::int16_t& stored = EditMemory[std::size_t(shownRow())][std::size_t(b)];
    if (value != stored) {
        EditModified = 1;
        stored = value;
    }
}

void SubEdit::flushTyped() {
    validateTyped();
    LastEditedBox = 0;
}

void SubEdit::Copia_Click() {
    flushTyped();
    readLists();
    EditClipboard = EditMemory[std::size_t(shownRow())];
    for (int i = 1; i <= ChannelCount; ++i)
        showInBox(i, levelText(EditClipboard[std::size_t(i)]), Paint::Kept);
    showInBox(TimeBox, QString::number(EditClipboard[TimeBox]), Paint::Stored);
}

void SubEdit::Incolla_Click() {
    flushTyped();
    EditModified = 1;
    readLists();
    auto& row = EditMemory[std::size_t(shownRow())];
    for (int col = 1; col <= ShowMemoryColumns; ++col)
        row[std::size_t(col)] = EditClipboard[std::size_t(col)];
    showRow(shownRow(), Paint::Changed);
}

void SubEdit::All_Click() {
    flushTyped();
    EditModified = 1;
    const QString full = console_.Grad == 1 ? QStringLiteral("100") : QStringLiteral("255");
    auto& row = EditMemory[std::size_t(shownRow())];
    for (int i = 1; i <= ChannelCount; ++i) {
        Text1[std::size_t(i)]->setForeColor(ChangedGreen);
        Text1[std::size_t(i)]->setText(full);
        row[std::size_t(i)] = MostLevel;
    }
}

void SubEdit::None_Click() {
    flushTyped();
    EditModified = 1;
    auto& row = EditMemory[std::size_t(shownRow())];
    for (int i = 1; i <= TimeBox; ++i) {
        Text1[std::size_t(i)]->clear();
        row[std::size_t(i)] = 0;
    }
}

void SubEdit::Cancella_Click() {
    flushTyped();
    const int base = (EditorPage - 1) * SubmasterCount;
    const int s = EditorSub;
    for (int i = 1; i <= TimeBox; ++i) {
        Text1[std::size_t(i)]->clear();
        EditMemory[std::size_t(base + s)][std::size_t(i)] = 0;
    }
    EditModified = 1;
    if (s == SubmasterCount) return;
    // The following submasters of the page move up; column 66 stays with its row.
    for (int t = s; t <= SubmasterCount - 1; ++t)
        for (int col = 1; col <= TimeBox; ++col)
            EditMemory[std::size_t(base + t)][std::size_t(col)] =
                EditMemory[std::size_t(base + t + 1)][std::size_t(col)];
    showRow(base + s, Paint::Changed);
    for (int col = 1; col <= TimeBox; ++col)
        EditMemory[std::size_t(base + SubmasterCount)][std::size_t(col)] = 0;
}
