/*
 * Maps legacy port addresses onto Linux ppdev. decodeAddress splits an address into base and
 * register. findParport scans the /proc parport entries for the port reporting that base.
 * PpdevBackend opens /dev/parportN through ParportIo on the first write to a base and keeps the
 * handle, or -1, in handles_ for every later write. Lookup and writes share one mutex, so handles_
 * and each port's writes are serialized across threads. Open handles are closed in the destructor.
 */
#include "platform/out32_ppdev.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace platform::lpt {

namespace {

constexpr uint16_t kControlOffset = 2;

class PpdevIo : public ParportIo {
public:
    int open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return -1;
        // The data and control ioctls need a claimed port; when the claim fails the descriptor is
        // closed and -1 returned.
        if (::ioctl(fd, PPCLAIM) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void writeData(int handle, uint8_t value) override {
        unsigned char byte = value;
        ::ioctl(handle, PPWDATA, &byte);
    }

    void writeControl(int handle, uint8_t value) override {
        unsigned char byte = value;
        ::ioctl(handle, PPWCONTROL, &byte);
    }

    void close(int handle) override {
        ::ioctl(handle, PPRELEASE);
        ::close(handle);
    }
};

std::optional<int> portNumber(const std::string& name) {
    const std::string prefix = "parport";
    // At least one character must follow the prefix: "parport" alone is rejected, "parport0"
    // accepted.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    // Digits only and at most four, so stoi neither throws nor overflows: "parport12" gives 12,
    // "parport1a" nothing.
    if (digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoi(digits);
}

} // namespace

std::optional<PortRegister> decodeAddress(uint16_t address) {
    for (uint16_t base : kLegacyBases) {
        // Example: 0x37A gives base 0x378, Control; 0x379 matches no register and yields nothing.
        if (address == base) return PortRegister{base, Register::Data};
        if (address == base + kControlOffset) return PortRegister{base, Register::Control};
    }
    return std::nullopt;
}

std::optional<int> findParport(const std::filesystem::path& procRoot, uint16_t base) {
    std::error_code ec;
    std::vector<int> matches;
    // The error_code form stops the scan on a missing directory or a read error instead of
    // throwing, which leaves no match.
    for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const auto number = portNumber(it->path().filename().string());
        if (!number) continue;
        // "base-addr" holds the base and the high base, in decimal.
        std::ifstream file(it->path() / "base-addr");
        unsigned long reported = 0;
        // Only the first number is read and compared numerically, so 0x378 matches a file starting
        // with 888; unreadable files are skipped.
        if (file >> reported && reported == base) matches.push_back(*number);
    }
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified, so the lowest N is chosen explicitly.
    return *std::min_element(matches.begin(), matches.end());
}

std::unique_ptr<ParportIo> makePpdevIo() {
    return std::make_unique<PpdevIo>();
}

PpdevBackend::PpdevBackend() : PpdevBackend(Paths{}, makePpdevIo()) {}

PpdevBackend::PpdevBackend(Paths paths, std::unique_ptr<ParportIo> io)
    : paths_(std::move(paths)), io_(std::move(io)) {}

PpdevBackend::~PpdevBackend() {
    for (const auto& [base, handle] : handles_)
        if (handle >= 0) io_->close(handle);
}

int PpdevBackend::handleFor(uint16_t base) {
    const auto known = handles_.find(base);
    if (known != handles_.end()) return known->second;
    int handle = -1;
    if (const auto number = findParport(paths_.procRoot, base))
        handle = io_->open((paths_.devDir / ("parport" + std::to_string(*number))).string());
    handles_.emplace(base, handle);
    return handle;
}

void PpdevBackend::write(uint16_t address, uint8_t value) {
    const auto target = decodeAddress(address);
    // Unknown addresses return before taking the lock and never touch a device.
    if (!target) return;
    std::lock_guard lock(mutex_);
    const int handle = handleFor(target->base);
    if (handle < 0) return;
    if (target->reg == Register::Data)
        io_->writeData(handle, value);
    else
        io_->writeControl(handle, value);
}

void PpdevBackend::wait(int count) {
    // Touches neither the mutex nor a port, so waits never block on writes from another thread.
    spinWait(count);
}

} // namespace platform::lpt
