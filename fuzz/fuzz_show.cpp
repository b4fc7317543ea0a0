// A show file from arbitrary bytes, read by the function the console loads a
// show with. Whatever the bytes, levels stay 0..255 and fade times 0..900,
// and the show the console writes back reads back the same.

#include "consolefiles.h"

#include <cstddef>
#include <cstdint>
#include <utility>

using namespace fuzz;

namespace {

const QString ShowName = QStringLiteral("fuzz.lvx");

void showFile(Lumivor& w, const QByteArray& bytes) {
    put(ShowName, bytes);
    w.ShowPath = ShowName;
    w.ClearShowMemory();
    w.LoadShowFile();
    checkShow(w);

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
    showFile(w, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
