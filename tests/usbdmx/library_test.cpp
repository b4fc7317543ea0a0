// The built library, loaded by a helper process with its device directory
// pointing at a temporary folder.
#include "tests/usbdmx/frame_pattern.h"
#include "tests/usbdmx/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::FrameReader;
using testing_support::OpenFifoReader;
using testing_support::TempDir;

// quorvex_probe (or another host program) running with QUORVEX_DEVICE_DIR
// set; killed if it outlives the test.
class Probe {
public:
    explicit Probe(const std::string& deviceDir, std::string program = QUORVEX_PROBE) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("QUORVEX_DEVICE_DIR=", 0) != 0) env.emplace_back(*e);
        env.push_back("QUORVEX_DEVICE_DIR=" + deviceDir);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string library = QUORVEX_LIBRARY;
        char* argv[] = {program.data(), library.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }

    ~Probe() {
        if (pid_ > 0) Finish();
        if (out_ >= 0) close(out_);
    }

    bool running() const { return pid_ > 0; }
    int output() const { return out_; }

    void Send(const std::string& line) {
        const std::string text = line + "\n";
        if (in_ < 0 || ::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "cannot send " << line;
    }

    // The next reply line, or "timeout" / "eof".
    std::string ReadLine(std::chrono::milliseconds wait = 5000ms) {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            const auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd pfd{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return "timeout";
            char chunk[256];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return "eof";
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::string Ask(const std::string& line) {
        Send(line);
        return ReadLine();
    }

    // Closes its input and returns its exit status; -1 if it had to be killed.
    int Finish() {
        if (in_ >= 0) close(in_);
        in_ = -1;
        const auto deadline = Clock::now() + 5s;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(1ms);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

TEST(Library, ExportsAnswerTheCommandTable) {
    TempDir dir;
    Probe probe(dir.path());
    ASSERT_TRUE(probe.running());
    ASSERT_EQ(probe.Ask("load"), "ok");
    EXPECT_EQ(probe.Ask("qcall 1 0 -1"), "2");
    EXPECT_EQ(probe.Ask("call 308 515 0"), "0 1 2 0");
    EXPECT_EQ(probe.Ask("qcall 808 514 0"), "0 0 1 2");
    EXPECT_EQ(probe.Ask("qcall 801 253 -1"), "253");
    EXPECT_EQ(probe.Ask("call 801 254 -1"), "-1");
    EXPECT_EQ(probe.Ask("qcall 530 17 -1"), "17");
    EXPECT_EQ(probe.Ask("call 4 511 5"), "512 5 6 7");
    EXPECT_EQ(probe.Ask("call 702 0 -1"), "1");
    EXPECT_EQ(probe.Finish(), 0);
}

// A host with a FerrantCommand of its own never gets the library's calls:
// an executable that exports one (a shim forwarding to QuorvexCommand, which
// would recurse), and a library loaded RTLD_GLOBAL ahead of this one.
TEST(Library, BothExportsReachTheLibraryWhateverTheHostDefines) {
    TempDir dir;
    const struct {
        const char* name;
        std::string program;
        std::string first; // a line sent before loading
    } hosts[] = {
        {"host exporting FerrantCommand", QUORVEX_HOST, ""},
        {"library loaded RTLD_GLOBAL first", QUORVEX_PROBE, std::string("global ") + FERRANT_SHIM},
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.name);
        Probe probe(dir.path(), host.program);
        ASSERT_TRUE(probe.running());
        if (!host.first.empty()) {
            ASSERT_EQ(probe.Ask(host.first), "ok");
        }
        ASSERT_EQ(probe.Ask("load"), "ok");
        EXPECT_EQ(probe.Ask("qcall 801 253 -1"), "253");
        EXPECT_EQ(probe.Ask("qcall 530 17 -1"), "17");
        EXPECT_EQ(probe.Ask("call 801 253 -1"), "253");
        EXPECT_EQ(probe.Ask("qcall 308 515 0"), "0 1 2 0");
        EXPECT_EQ(probe.Ask("hostcalls"), "0");
        EXPECT_EQ(probe.Finish(), 0);
    }
}

// The device is looked for once: one that shows up later is not used.
TEST(Library, WithoutDeviceEveryUpdateAnswersAndNoSecondSearch) {
    TempDir dir;
    const std::string fifo = dir.AddFifoInterface("dev0"); // nobody reads it yet
    Probe probe(dir.path());
    ASSERT_TRUE(probe.running());
    ASSERT_EQ(probe.Ask("load"), "ok");
    EXPECT_EQ(probe.Ask("call 4 512 7"), "512 7 8 9");
    EXPECT_EQ(probe.Ask("threads"), "1");

    const int reader = OpenFifoReader(fifo);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(probe.Ask("call 4 512 8"), "512 8 9 10");
    EXPECT_EQ(probe.Ask("qcall 504 600 9"), "512 9 10 11");
    EXPECT_EQ(probe.Ask("call 3 0 -1"), "512");
    EXPECT_EQ(probe.Ask("threads"), "1");
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0); // no writer has ever opened the FIFO
    close(reader);
    EXPECT_EQ(probe.Finish(), 0);
}

// Frames read from the device while the caller keeps changing all 512
// channels: each one holds a single whole set.
TEST(Library, FramesNeverMixTwoUpdates) {
    TempDir dir;
    const int reader = OpenFifoReader(dir.AddFifoInterface("dev0"));
    ASSERT_GE(reader, 0);
    Probe probe(dir.path());
    ASSERT_TRUE(probe.running());
    ASSERT_EQ(probe.Ask("load"), "ok");
    EXPECT_EQ(probe.Ask("threads"), "1"); // loading starts nothing
    EXPECT_EQ(probe.Ask("call 1 0 -1"), "2");
    EXPECT_EQ(probe.Ask("threads"), "2"); // any first command starts the writer

    FrameReader frames(reader);
    std::size_t frameCount = 0, updatedFrames = 0, mixed = 0;
    std::set<int> sets;
    int lastSent = -1;
    bool sawLast = false;
    const auto count = [&] {
        for (const auto& frame : frames.TakeFrames()) {
            const int set = pattern::Classify(frame.data());
            ++frameCount;
            updatedFrames += set != 0;
            mixed += set < 0;
            sets.insert(set);
            sawLast = sawLast || (lastSent > 0 && set == lastSent);
        }
    };

    // Each phase has a deadline of its own, so a slow first phase leaves the
    // later ones their whole time. Reads until done() or the deadline; false
    // once the pipe has closed.
    const auto pumpUntil = [&](const auto& done) {
        const auto deadline = Clock::now() + 10s;
        bool open = true;
        while (open && !done() && Clock::now() < deadline) {
            open = frames.Pump(100ms);
            count();
        }
        return open;
    };

    probe.Send("stream");
    ASSERT_TRUE(pumpUntil([&] { return updatedFrames >= 20000; }));
    probe.Send("stop");
    const std::string done = probe.ReadLine();
    ASSERT_EQ(done.rfind("done ", 0), 0u) << done;
    lastSent = std::stoi(done.substr(5));
    // The writer keeps sending the last set; older frames may still be queued.
    ASSERT_TRUE(pumpUntil([&] { return sawLast; }));

    EXPECT_EQ(mixed, 0u) << "of " << frameCount << " frames";
    EXPECT_TRUE(sawLast);
    EXPECT_GT(sets.size(), 2u);

    // Unloading stops the writer and closes the pipe.
    EXPECT_EQ(probe.Ask("unload"), "ok");
    EXPECT_EQ(probe.Ask("threads"), "1");
    const bool open = pumpUntil([] { return false; });
    EXPECT_FALSE(open);
    EXPECT_EQ(frames.pendingBytes(), 0u);
    EXPECT_EQ(mixed, 0u);
    close(reader);
    EXPECT_EQ(probe.Finish(), 0);
}

} // namespace
