/*
 * Tests WriteFrame and Writer against real non-blocking pipes. Pipe wraps a pipe2 pair; each
 * Writer test hands over the write end and sets its own copy to -1, so only the writer closes it.
 * A FrameReader on the read end collects whole 592-byte frames, and pattern::Classify gives the
 * value each one was filled with: the value passed to pattern::Fill, or 0 for the untouched
 * starting frame. The SIGPIPE test reads every thread's pending signals from /proc to show that
 * the writer blocks SIGPIPE on its own thread.
 */
#include "usbdmx/writer.h"

#include "tests/usbdmx/frame_pattern.h"
#include "tests/usbdmx/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using quorvex::FrameExchange;
using quorvex::OutputFrame;
using quorvex::WriteFrame;
using quorvex::WriteOutcome;
using quorvex::Writer;
using testing_support::FrameReader;

struct Pipe {
    Pipe() {
        int fds[2];
        // Both ends are non-blocking; if pipe2 fails, both stay -1 and every later write fails.
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        if (write >= 0) close(write);
    }
    void CloseRead() {
        if (read >= 0) close(read);
        read = -1;
    }
    int read = -1;
    int write = -1;
};

// Writes frames until the full pipe refuses one with EAGAIN, so the next write has to wait for
// room.
void FillPipe(int fd) {
    const std::vector<std::uint8_t> junk(pattern::kFrameSize, 0);
    while (::write(fd, junk.data(), junk.size()) > 0) {
    }
}

TEST(WriteFrame, Outcomes) {
    const OutputFrame frame;
    {
        Pipe pipe;
        EXPECT_EQ(WriteFrame(pipe.write, frame.bytes(), OutputFrame::kSize, 100ms), WriteOutcome::Done);
    }
    {
        Pipe pipe;
        FillPipe(pipe.write);
        // Nothing drains the full pipe, so WriteFrame polls until its 20 ms run out.
        EXPECT_EQ(WriteFrame(pipe.write, frame.bytes(), OutputFrame::kSize, 20ms), WriteOutcome::TimedOut);
    }
    {
        // The EPIPE signal is kept pending in this thread and taken back below.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t old;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
        Pipe pipe;
        pipe.CloseRead();
        EXPECT_EQ(WriteFrame(pipe.write, frame.bytes(), OutputFrame::kSize, 100ms), WriteOutcome::Failed);
        const timespec now{0, 0};
        // A zero timeout takes the pending SIGPIPE without waiting, so restoring the old mask does
        // not deliver it with its default action.
        sigtimedwait(&pipeSignal, nullptr, &now);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // An invalid descriptor fails with EBADF rather than EAGAIN, so there is no wait.
    EXPECT_EQ(WriteFrame(-1, frame.bytes(), OutputFrame::kSize, 100ms), WriteOutcome::Failed);
}

// Reads frames until one holds `set` or the time is up; every frame must be whole.
bool ReadUntilSet(FrameReader& reader, int set, std::set<int>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        // False means every writer closed or the read failed, so `set` can no longer arrive.
        if (!reader.Pump(50ms)) return false;
        bool found = false;
        for (const auto& frame : reader.TakeFrames()) {
            const int value = pattern::Classify(frame.data());
            seen.insert(value);
            found = found || value == set;
        }
        if (found) return true;
    }
    return false;
}

TEST(Writer, StreamsTheLatestFrameAndClosesThePipeWhenStopped) {
    Pipe pipe;
    FrameExchange frames;
    auto writer = std::make_unique<Writer>(pipe.write, frames);
    // Stop closes the descriptor; clearing this copy keeps ~Pipe from closing it a second time.
    pipe.write = -1; // the writer owns it now
    ASSERT_TRUE(writer->Start());

    FrameReader reader(pipe.read);
    std::set<int> seen;
    // The exchange starts all zero, so the first frames classify as 0.
    EXPECT_TRUE(ReadUntilSet(reader, 0, seen));
    std::vector<std::uint8_t> channels(pattern::kChannels);
    pattern::Fill(77, channels.data());
    frames.SetChannels(channels.data());
    EXPECT_TRUE(ReadUntilSet(reader, 77, seen));
    writer->Stop();

    // The writer held the only write end, so end of file comes only after Stop has closed it; the
    // loop would not end otherwise.
    while (reader.Pump(1000ms)) {
    }
    for (const auto& frame : reader.TakeFrames())
        seen.insert(pattern::Classify(frame.data()));
    EXPECT_EQ(reader.pendingBytes(), 0u);
    // Only 0 and 77 may appear; a frame mixing old and new levels would classify as something
    // else.
    EXPECT_EQ(seen, (std::set<int>{0, 77}));
}

// A device that takes nothing: each write gives up after the time-out, so
// stopping still returns, and only whole frames were handed over.
TEST(Writer, StopsWhileTheDeviceTakesNothing) {
    Pipe pipe;
    FrameExchange frames;
    Writer writer(pipe.write, frames);
    pipe.write = -1;
    ASSERT_TRUE(writer.Start());
    FrameReader reader(pipe.read);
    std::set<int> seen;
    ASSERT_TRUE(ReadUntilSet(reader, 0, seen)); // the writer runs
    // Nothing reads from here on, so the pipe fills and each write of the loop ends by timing out.
    writer.Stop();

    while (reader.Pump(1000ms)) {
    }
    for (const auto& frame : reader.TakeFrames())
        EXPECT_EQ(pattern::Classify(frame.data()), 0);
    EXPECT_EQ(reader.pendingBytes(), 0u);
}

// Scans each thread's status file; SigPnd is that thread's pending set in hex, with signal n at
// bit n - 1.
bool SomeThreadHoldsPendingSigpipe() {
    const unsigned long bit = 1ul << (SIGPIPE - 1);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (const dirent* task = readdir(tasks)) {
        std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigPnd:", 0) == 0 && (std::stoul(line.substr(7), nullptr, 16) & bit))
                found = true;
    }
    closedir(tasks);
    return found;
}

// Without its own block on SIGPIPE the writer would end this whole process.
TEST(Writer, VanishedReaderDoesNotEndTheProcess) {
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    // Under the default action, an unblocked SIGPIPE would end the process; an ignored one would
    // be discarded and never show as pending.
    ASSERT_EQ(current.sa_handler, SIG_DFL);

    Pipe pipe;
    FrameExchange frames;
    Writer writer(pipe.write, frames);
    pipe.write = -1;
    ASSERT_TRUE(writer.Start());
    FrameReader reader(pipe.read);
    std::set<int> seen;
    ASSERT_TRUE(ReadUntilSet(reader, 0, seen));
    // This closes the last read end, so the writer's next write fails with EPIPE and raises
    // SIGPIPE on its own thread.
    pipe.CloseRead();

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool pending = false;
    while (!pending && std::chrono::steady_clock::now() < deadline)
        pending = SomeThreadHoldsPendingSigpipe();
    EXPECT_TRUE(pending);
    writer.Stop();
}

} // namespace
