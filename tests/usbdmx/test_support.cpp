/*
 * Provides the filesystem and pipe helpers the USB-DMX tests share. TempDir makes a fresh
 * directory under the system temp path and removes it, with all it holds, on destruction;
 * AddFifoInterface lays out an interface holding a PIPE01 FIFO. FrameReader collects bytes from a
 * nonblocking descriptor and cuts them into 592-byte frames. Pump must fill its buffer before
 * TakeFrames can return anything, and bytes of an incomplete frame wait for the rest.
 */
#include "tests/usbdmx/test_support.h"

#include "tests/usbdmx/frame_pattern.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, so pattern holds the created path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::AddFifoInterface(const std::string& name) const {
    const std::string interfacePath = path_ + "/" + name;
    const std::string fifo = interfacePath + "/PIPE01";
    if (mkdir(interfacePath.c_str(), 0700) != 0 || mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make " + fifo);
    return fifo;
}

int OpenFifoReader(const std::string& path) {
    // A nonblocking open of a FIFO with no writer returns at once instead of waiting; the result
    // is -1 on failure.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool FrameReader::Pump(std::chrono::milliseconds wait) {
    pollfd pfd{fd_, POLLIN, 0};
    // A timeout or poll error returns true, which counts the pipe as still open.
    if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return true;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            bytes_.insert(bytes_.end(), chunk, chunk + n);
            continue;
        }
        // A read of 0 means every writer has closed; EAGAIN means drained for now.
        if (n == 0) return false;
        return errno == EAGAIN || errno == EINTR;
    }
}

std::vector<std::vector<std::uint8_t>> FrameReader::TakeFrames() {
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t at = 0;
    // For example, 1500 buffered bytes give two frames and leave 316 for the next call.
    for (; at + pattern::kFrameSize <= bytes_.size(); at += pattern::kFrameSize)
        frames.emplace_back(bytes_.begin() + at, bytes_.begin() + at + pattern::kFrameSize);
    bytes_.erase(bytes_.begin(), bytes_.begin() + at);
    return frames;
}

} // namespace testing_support
