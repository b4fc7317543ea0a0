#pragma once

// What the show-file targets share without a console: the file a reader opens,
// the ranges of the values read, and those values written as the console lays
// out a show (one stored submaster a line).

#include "fuzzcheck.h"

#include "console/records.h"
#include "console/state.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <vector>

namespace fuzz {

inline void put(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

inline bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

// Values in row order: as many as the stored submasters hold at most, each in
// the range of its column.
inline void checkShowValues(const std::vector<std::int16_t>& values) {
    FUZZ_CHECK(values.size() <= std::size_t(ShowStoredRows * ShowMemoryColumns));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int col = int(i % ShowMemoryColumns) + 1;
        if (col <= ChannelCount)
            FUZZ_CHECK(inRange(values[i], 0, 255));
        else if (col == ShowFadeTimeColumn)
            FUZZ_CHECK(inRange(values[i], 0, 900));
    }
}

inline QByteArray showText(const std::vector<std::int16_t>& values) {
    records::Writer w;
    for (std::size_t i = 0; i < values.size(); ++i) {
        w.integer(values[i]);
        if ((i + 1) % ShowMemoryColumns == 0) w.endLine();
    }
    if (values.size() % ShowMemoryColumns != 0) w.endLine();
    return w.bytes();
}

} // namespace fuzz
