// A library with a FerrantCommand of its own, loaded RTLD_GLOBAL ahead of the
// USB-DMX library: its function must never answer for the library's.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t FerrantCommand(std::int32_t, std::int32_t,
                                                                              std::uint8_t*) {
    return -66;
}
