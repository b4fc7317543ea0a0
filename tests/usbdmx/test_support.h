// Temporary device directories and bounded reads for the library's tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Makes directory `name` holding the FIFO "PIPE01"; returns the FIFO's path.
    std::string AddFifoInterface(const std::string& name) const;

private:
    std::string path_;
};

// Non-blocking read end of a FIFO; -1 when it could not be opened.
int OpenFifoReader(const std::string& path);

// Collects whole 592-byte frames from a non-blocking descriptor.
class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd) {}
    // Reads what is there, waiting up to `wait` for the first bytes. False at
    // end of file (every writer closed) or on a read error.
    bool Pump(std::chrono::milliseconds wait);
    // Removes and returns the complete frames read so far.
    std::vector<std::vector<std::uint8_t>> TakeFrames();
    std::size_t pendingBytes() const { return bytes_.size(); }

private:
    int fd_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace testing_support
