// Finding the Ferrant interface and opening its data pipe.
//
// The device interfaces of the Ferrant class are the entries of one directory
// (by default /dev/quorvex, where the installer's udev rule links the device),
// taken in name order. Each entry is an interface directory; its data pipe is
// the entry "PIPE01" inside it, a character device or a FIFO.
#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// The interface class the directory stands for.
constexpr const char* FerrantInterfaceGuid = "{93FE956F-8CDD-4F10-863C-959D41B8BBDA}";

constexpr const char* kDeviceDirVariable = "QUORVEX_DEVICE_DIR";
constexpr const char* kDefaultDeviceDir = "/dev/quorvex";
constexpr const char* kPipeName = "PIPE01";
// Room for a path and its terminator; an interface whose pipe path does not fit is skipped.
constexpr std::size_t kPathBufferSize = 256;

// QUORVEX_DEVICE_DIR when set and not empty, else the default.
std::string DeviceDirectory();

struct DataPipe {
    int fd = -1; // non-blocking, write end; -1 when no device
    std::string path;
};

// The first interface of `directory` that opens is the device; its pipe is
// opened without blocking. A FIFO that nobody reads does not open.
DataPipe OpenDataPipe(const std::string& directory);

} // namespace quorvex
