// The USB-DMX library as the console loads it: the cost of one command 4 and
// the frames per second its writer thread delivers to a device pipe.
//
// The device is a FIFO in a temporary device directory (QUORVEX_DEVICE_DIR)
// that a reader thread drains and counts. The library starts its device once
// per process and streams until the process ends, so this section runs in a
// process of its own (see main.cpp).

#include "bench/googlebench.h"
#include "bench/sections.h"
#include "bench/stats.h"
#include "usbdmx/quorvex.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

constexpr double kFrameBytes = 592; // 74 groups of a group index and seven channels
constexpr int kCountingMs = 2000;

std::string programDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    return std::filesystem::path(path).parent_path().string();
}

// Drains the FIFO as fast as it can and counts the bytes.
class PipeReader {
public:
    explicit PipeReader(const std::string& fifo) {
        // Non-blocking, so opening needs no writer yet and the library's
        // non-blocking open for writing finds a reader.
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~PipeReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    std::uint64_t bytes() const { return bytes_.load(); }

private:
    void run() {
        std::array<char, 1 << 16> buf;
        while (!stop_) {
            const ssize_t n = read(fd_, buf.data(), buf.size());
            if (n > 0) {
                bytes_ += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 20);
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> bytes_{0};
    std::thread thread_;
};

} // namespace

void measureQuorvex(Report& report) {
    const char* section = "USB-DMX library";
    namespace fs = std::filesystem;

    char dirTemplate[] = "/tmp/lumivor-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        report.missing(section, "command 4", "cannot create a temporary device directory");
        return;
    }
    const fs::path deviceDir(dirTemplate);
    const fs::path fifo = deviceDir / "dev0" / "PIPE01";
    fs::create_directories(fifo.parent_path());
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{deviceDir};
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        report.missing(section, "command 4", "cannot create the device FIFO");
        return;
    }
    setenv("QUORVEX_DEVICE_DIR", deviceDir.c_str(), 1);

    const std::string libraryPath = programDirectory() + "/libquorvex.so";
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        report.missing(section, "command 4", std::string("cannot load ") + libraryPath);
        return;
    }
    auto command = reinterpret_cast<FerrantCommandFn>(dlsym(library, "FerrantCommand"));
    if (!command) {
        report.missing(section, "command 4", "FerrantCommand not exported");
        return;
    }

    PipeReader reader(fifo.string());
    if (!reader.ok()) {
        report.missing(section, "command 4", "cannot open the device FIFO for reading");
        return;
    }

    std::array<std::uint8_t, 512> frame{};
    for (std::size_t i = 0; i < 257; ++i)
        frame[i] = static_cast<std::uint8_t>(i);
    // The first command starts the device and its writer.
    command(4, 512, frame.data());

    // Counted while the writer streams, as it does in the console.
    const double t0 = nowMs();
    const std::uint64_t b0 = reader.bytes();
    const auto perCall = runGoogleBenchmark("FerrantCommand(4, 512)", [&](benchmark::State& state) {
        std::uint8_t n = 0;
        for (auto _ : state) {
            frame[0] = n++;
            benchmark::DoNotOptimize(command(4, 512, frame.data()));
        }
    });
    const double rest = kCountingMs - (nowMs() - t0);
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
    const double seconds = (nowMs() - t0) / 1000.0;
    const double frames = static_cast<double>(reader.bytes() - b0) / kFrameBytes;

    if (perCall)
        report.goal(section, "one command 4 (512 bytes)", *perCall / 1000.0, "us", "< 5 us",
                    *perCall < 5000.0, "writer streaming meanwhile");
    else
        report.missing(section, "one command 4 (512 bytes)", "benchmark failed");
    if (frames > 0)
        report.info(section, "writer frames to a drained FIFO", frames / seconds, "frames/s",
                    "592-byte frames; the writer never paces itself");
    else
        report.missing(section, "writer frames to a drained FIFO", "no frame reached the FIFO");
    // The library stays loaded: its writer runs until the process ends.
}

} // namespace bench
