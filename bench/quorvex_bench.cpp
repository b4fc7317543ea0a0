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

#include <algorithm>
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
#include <sys/resource.h>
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
    // CPU time the reader thread itself has used, in milliseconds.
    double cpuMs() const { return cpuMs_.load(); }

private:
    void run() {
        std::array<char, 1 << 16> buf;
        while (!stop_) {
            const ssize_t n = read(fd_, buf.data(), buf.size());
            if (n > 0) {
                bytes_ += static_cast<std::uint64_t>(n);
                if ((++reads_ & 1023) == 0) noteCpu();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 20);
            noteCpu();
        }
    }
    void noteCpu() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        cpuMs_ = ms(u.ru_utime) + ms(u.ru_stime);
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<double> cpuMs_{0};
    std::uint64_t reads_ = 0;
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
    // The rest of the window with this thread asleep: what is left is the
    // writer's own CPU use (the reader's is taken off).
    const double restStart = nowMs();
    const double cpuStart = processCpuMs();
    const double readerStart = reader.cpuMs();
    const double rest = std::max(500.0, kCountingMs - (restStart - t0));
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
    const double writerPercent =
        ((processCpuMs() - cpuStart) - (reader.cpuMs() - readerStart)) / (nowMs() - restStart) * 100.0;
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
    report.info(section, "writer thread CPU meanwhile", writerPercent, "% of a core",
                "it writes back to back; a real device paces it by how fast it takes frames");
    // The library stays loaded: its writer runs until the process ends.
}

} // namespace bench
