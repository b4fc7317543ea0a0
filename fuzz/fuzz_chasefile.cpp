// The chase file "Chasefile" from arbitrary bytes, read by the function the
// console reads it with (ReadChaseFile). Whatever the bytes, each chase runs
// over pages and submasters 1..24 at a rate 1..255 from its first step; a file
// that does not read gives every chase its default and says "err"; one that
// reads, written back by the console, reads back the same. The console is made
// once; each input starts from chases that no file gives.

#include "consolefiles.h"

#include <cstddef>
#include <cstdint>

using namespace fuzz;

namespace {

// Chase k plays the whole of page k, slowest.
Chases defaults() {
    Chases c{};
    for (int k = 1; k <= ChaseCount; ++k) {
        c.beginPage[k] = c.endPage[k] = std::int16_t(k);
        c.beginSub[k] = 1;
        c.endSub[k] = SubmasterCount;
        c.rate[k] = 1;
        c.step[k] = 0;
    }
    return c;
}

const QString Unread = QStringLiteral("err");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lumivor& w = fuzz::console().w;
    forgetChases(w);
    w.Label4[0]->setCaption(QString());
    put(w.ChaseFileName, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    w.ReadChaseFile();
    checkChases(w);
    if (w.Label4[0]->Caption() == Unread) {
        FUZZ_CHECK(chasesOf(w) == defaults());
        return 0;
    }

    const Chases read = chasesOf(w);
    w.WriteChaseFile();
    FUZZ_CHECK(w.Label4[0]->Caption() != Unread);
    forgetChases(w);
    w.ReadChaseFile();
    FUZZ_CHECK(w.Label4[0]->Caption() != Unread);
    FUZZ_CHECK(chasesOf(w) == read);
    return 0;
}
