#include "usbdmx/discovery.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvex {

namespace {

std::vector<std::string> InterfaceNames(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    // Byte order, so the choice does not depend on the locale.
    std::sort(names.begin(), names.end());
    return names;
}

bool IsPipeType(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

int OpenPipe(const std::string& path) {
    struct stat before {};
    if (stat(path.c_str(), &before) != 0 || !IsPipeType(before.st_mode)) return -1;
    // Write-only on a FIFO: opened for reading too we would be our own reader
    // and a FIFO with nobody behind it would look like a device.
    const int access = S_ISFIFO(before.st_mode) ? O_WRONLY : O_RDWR;
    const int fd = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // A regular file would grow without end under the writer.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !IsPipeType(opened.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string DeviceDirectory() {
    const char* value = std::getenv(kDeviceDirVariable);
    return value && *value ? std::string(value) : std::string(kDefaultDeviceDir);
}

DataPipe OpenDataPipe(const std::string& directory) {
    std::string pipePath;
    for (const std::string& name : InterfaceNames(directory)) {
        const std::string interfacePath = directory + "/" + name;
        std::string candidate = interfacePath + "/" + kPipeName;
        if (candidate.size() + 1 > kPathBufferSize) continue;
        // Opening the interface only proves it is there.
        const int fd = open(interfacePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        close(fd);
        pipePath = std::move(candidate);
        break;
    }
    if (pipePath.empty()) return {};
    const int fd = OpenPipe(pipePath);
    if (fd < 0) return {};
    return {fd, pipePath};
}

} // namespace quorvex
