#pragma once

// What the fuzz targets share: a property that fails stops the run like a
// crash, so libFuzzer keeps and prints the input.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition) ((condition) ? void(0) : fuzz::fail(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzz
