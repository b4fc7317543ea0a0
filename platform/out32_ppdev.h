#pragma once
// Out32 over Linux ppdev: a legacy port address is matched to /dev/parportN by
// the base address the kernel reports for that port, so no raw I/O permission
// is needed. Each port is opened and claimed on its first write and kept.

#include "platform/out32.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::lpt {

inline constexpr std::array<uint16_t, 3> kLegacyBases{0x278, 0x378, 0x3BC};

enum class Register { Data, Control };

struct PortRegister {
    uint16_t base;
    Register reg;
    bool operator==(const PortRegister&) const = default;
};

// The register an address names: base + 0 data, base + 2 control, for the
// legacy bases only.
std::optional<PortRegister> decodeAddress(uint16_t address);

// N of the parportN under `procRoot` whose "base-addr" starts with `base`; the
// lowest N when several match.
std::optional<int> findParport(const std::filesystem::path& procRoot, uint16_t base);

// The device calls, replaceable so the address matching can be tested
// without a port.
class ParportIo {
public:
    virtual ~ParportIo() = default;
    // Opens and claims the port; a handle, or -1.
    virtual int open(const std::string& path) = 0;
    virtual void writeData(int handle, uint8_t value) = 0;
    virtual void writeControl(int handle, uint8_t value) = 0;
    virtual void close(int handle) = 0;
};

std::unique_ptr<ParportIo> makePpdevIo();

class PpdevBackend : public Backend {
public:
    struct Paths {
        std::filesystem::path procRoot = "/proc/sys/dev/parport";
        std::filesystem::path devDir = "/dev";
    };

    PpdevBackend();
    PpdevBackend(Paths paths, std::unique_ptr<ParportIo> io);
    ~PpdevBackend() override;
    PpdevBackend(const PpdevBackend&) = delete;
    PpdevBackend& operator=(const PpdevBackend&) = delete;

    void write(uint16_t address, uint8_t value) override;
    void wait(int count) override;

private:
    int handleFor(uint16_t base);

    Paths paths_;
    std::unique_ptr<ParportIo> io_;
    std::mutex mutex_;
    // Every base tried so far; -1 where no usable port was found, so a missing
    // port is looked up once rather than on every byte.
    std::map<uint16_t, int> handles_;
};

} // namespace platform::lpt
