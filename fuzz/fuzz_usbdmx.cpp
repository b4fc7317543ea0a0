// The USB-DMX library's entry points with arbitrary arguments, while its
// writer streams to a device: any command, any length, a buffer of exactly
// that length or none. Whatever the call, the answer is one of the library's
// statuses, both entry points answer alike, and the library writes into the
// caller's buffer only what commands 308 and 808 return, within its length.
//
// Input: calls of 10 bytes each (command, length, buffer size) followed by
// the buffer's content.

#include "fuzzcheck.h"

#include "usbdmx/quorvex.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The commands the library knows; the others answer alike.
constexpr std::array<std::int32_t, 23> Known = {1,   101, 201, 3,   4,   504, 103, 203, 104, 204, 604, 704,
                                                301, 308, 808, 501, 601, 701, 530, 630, 730, 830, 801};

int pipeReader = -1;

// A device directory with one interface whose pipe this process drains, so the
// writer runs as it does with a device plugged in.
void plugDevice() {
    char dir[] = "/tmp/quorvex-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir) != nullptr);
    const std::string interface = std::string(dir) + "/0";
    const std::string pipe = interface + "/PIPE01";
    FUZZ_CHECK(mkdir(interface.c_str(), 0700) == 0 && mkfifo(pipe.c_str(), 0600) == 0);
    pipeReader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FUZZ_CHECK(pipeReader >= 0);
    setenv("QUORVEX_DEVICE_DIR", dir, 1);
}

void drain() {
    std::uint8_t chunk[65536];
    while (read(pipeReader, chunk, sizeof chunk) > 0) {
    }
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool status(std::int32_t command, std::int32_t length, std::int32_t answer) {
    if (command == 530 || command == 630 || command == 730 || command == 830) return answer == length;
    switch (answer) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 21:
    case 253:
    case 254:
    case 512:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plugDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    while (in.left() >= 10) {
        const std::uint8_t pick = in.byte();
        const std::int32_t raw = in.int32();
        const std::int32_t command = pick < 2 * Known.size() ? Known[pick % Known.size()] : raw;
        std::int32_t length = in.int32();
        const int sizeWanted = (in.byte() << 8 | in.byte()) % 1200;
        const bool none = sizeWanted >= 1100;
        // A caller's buffer holds at least the length it gives.
        const std::size_t bufferSize = none ? 0 : std::size_t(sizeWanted);
        if (!none && length > sizeWanted) length = sizeWanted;

        std::vector<std::uint8_t> buffer(bufferSize), other(bufferSize);
        for (auto& b : buffer)
            b = in.byte();
        other = buffer;
        const std::vector<std::uint8_t> before = buffer;

        const std::int32_t answer = FerrantCommand(command, length, none ? nullptr : buffer.data());
        const std::int32_t twin = QuorvexCommand(command, length, none ? nullptr : other.data());
        FUZZ_CHECK(answer == twin && buffer == other);
        FUZZ_CHECK(status(command, length, answer));

        const bool returnsData = (command == 308 || command == 808) && length >= 515;
        for (std::size_t i = returnsData ? 3 : 0; i < buffer.size(); ++i)
            FUZZ_CHECK(buffer[i] == before[i]);
    }
    drain();
    return 0;
}
