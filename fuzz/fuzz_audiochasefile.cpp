// The audio-chase file "ChaseAudioFile" from arbitrary bytes, read by the
// function the console reads it with (ReadAudioChaseFile). Whatever the bytes,
// the chase it names is one of the chases, and that chase, written back by the
// console, reads back the same. The console is made once; each input starts
// from a chase number no file gives.

#include "consolefiles.h"

#include <cstddef>
#include <cstdint>
#include <utility>

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Lumivor& w = fuzz::console().w;
    w.ChaseNumb = -7;
    put(w.AudioChaseFileName, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    w.ReadAudioChaseFile();
    FUZZ_CHECK(inRange(w.ChaseNumb, 1, ChaseCount));

    // Chase 1 is also what a file that does not read gives: its round trip is checked once.
    static bool firstChecked = false;
    if (w.ChaseNumb == 1 && std::exchange(firstChecked, true)) return 0;
    const std::int16_t read = w.ChaseNumb;
    w.WriteAudioChaseFile();
    w.ChaseNumb = -7;
    w.ReadAudioChaseFile();
    FUZZ_CHECK(w.ChaseNumb == read);
    return 0;
}
