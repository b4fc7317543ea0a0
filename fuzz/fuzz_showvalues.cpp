// A show file from arbitrary bytes, read by the reader the console loads and
// opens shows with (ReadShowValues), which needs no window. Whatever the bytes,
// it gives no more values than the stored submasters hold, levels 0..255 and
// fade times 0..900, and the values it gave, written as the console writes a
// show, read back the same. The whole show's round trip through the console is
// fuzz_show's.

#include "showvalues.h"

#include "console/lumivor.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace fuzz;

namespace {

const QString& showPath() {
    static QTemporaryDir folder;
    static const QString path = [] {
        FUZZ_CHECK(folder.isValid());
        return folder.filePath(QStringLiteral("fuzz.lvx"));
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = showPath();
    put(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const std::vector<std::int16_t> values = Lumivor::ReadShowValues(path);
    checkShowValues(values);
    if (values.empty()) return 0;

    put(path, showText(values));
    FUZZ_CHECK(Lumivor::ReadShowValues(path) == values);
    return 0;
}
