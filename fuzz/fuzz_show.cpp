// A whole show file whose first stored submasters come from arbitrary bytes
// (the rest are dark: zeros follow the values the bytes hold), read by the
// function the console loads a show with and by the submaster editor's own
// reader. Whatever the bytes, levels stay 0..255 and fade times 0..900; the
// editor opens on the file exactly when all of it reads, and then shows what
// the console loaded; and the show the console writes back reads back the
// same. Slow: each input reads and writes every stored submaster.
// fuzz_showvalues runs the reader alone, many times faster.

#include "consolefiles.h"

#include "console/errors.h"
#include "editor/subeditor.h"

#include <cstddef>
#include <cstdint>
#include <utility>

using namespace fuzz;

namespace {

const QString ShowName = QStringLiteral("fuzz.lvx");

constexpr std::size_t ShowValues = ShowStoredRows * ShowMemoryColumns;

// The bytes, then as many zeros as make them a whole show (none when they
// hold one; after a value that does not read they change nothing).
QByteArray wholeShow(const QByteArray& bytes) {
    put(ShowName, bytes);
    const std::size_t held = Lumivor::ReadShowValues(ShowName).size();
    QByteArray show = bytes;
    show.append("\r\n");
    for (std::size_t i = held; i < ShowValues; ++i)
        show.append((i + 1) % ShowMemoryColumns == 0 ? "0\r\n" : "0,");
    return show;
}

// The editor reads the file the console shows as its show.
void editorReads(Lumivor& w, SubEdit& editor) {
    w.Label2[50]->setCaption(ShowName);
    bool opened = true;
    try {
        editor.Form_Load();
    } catch (const ConsoleError&) {
        opened = false;
    }
    if (!opened) {
        FUZZ_CHECK(Lumivor::ReadShowValues(ShowName).size() < ShowValues);
        return;
    }
    for (int row = 1; row <= ShowStoredRows; ++row)
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            FUZZ_CHECK(editor.EditMemory[std::size_t(row)][std::size_t(col)] == w.ShowMemory[row][col]);
}

void showFile(Lumivor& w, SubEdit& editor, const QByteArray& bytes) {
    put(ShowName, wholeShow(bytes));
    w.ShowPath = ShowName;
    w.ClearShowMemory();
    w.LoadShowFile();
    checkShow(w);
    editorReads(w, editor);

    // A file that gave no value leaves the cleared table, whose round trip was
    // checked the first time.
    static bool clearedChecked = false;
    const auto read = w.ShowMemory;
    w.ClearShowMemory();
    if (w.ShowMemory == read && std::exchange(clearedChecked, true)) return;
    w.ShowMemory = read;
    w.SaveShowFile();
    w.ClearShowMemory();
    w.LoadShowFile();
    FUZZ_CHECK(w.ShowMemory == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lumivor& w = fuzz::console().w;
    // Made once, like the console; never shown.
    static SubEdit* editor = new SubEdit(w);
    showFile(w, *editor, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
