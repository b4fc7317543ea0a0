/*
 * FrameExchange guards one OutputFrame with a mutex. Caller threads write channel levels into it,
 * and the writer thread copies a snapshot on each turn and pushes it through WriteFrame with a
 * bounded wait. Start launches Run; Stop clears running_ under wakeMutex_, wakes any backoff wait,
 * joins the thread and then closes the descriptor.
 */
#include "usbdmx/writer.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace quorvex {

void FrameExchange::SetChannels(const std::uint8_t* channels) {
    std::lock_guard lock(mutex_);
    frame_.SetChannels(channels);
}

void FrameExchange::Reset() {
    std::lock_guard lock(mutex_);
    // Assigning a fresh frame restores the group index bytes as well as zeroing the channels.
    frame_ = OutputFrame();
}

void FrameExchange::Snapshot(OutputFrame& out) const {
    std::lock_guard lock(mutex_);
    out = frame_;
}

WriteOutcome WriteFrame(int fd, const std::uint8_t* data, std::size_t size,
                        std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A zero return or any error other than EAGAIN, such as EPIPE or EBADF, counts as failure
        // without a wait.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return WriteOutcome::Failed;
        // The device is not taking bytes yet: wait for room until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return WriteOutcome::TimedOut;
        pollfd pfd{fd, POLLOUT, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return WriteOutcome::Failed;
    }
    return WriteOutcome::Done;
}

bool Writer::Start() {
    // This is set before the thread exists, so Run cannot see false and return at once.
    running_.store(true);
    try {
        thread_ = std::thread(&Writer::Run, this);
    } catch (const std::system_error&) {
        running_.store(false);
        return false;
    }
    return true;
}

void Writer::Stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(wakeMutex_);
            // Changing the flag under wakeMutex_ means Run's wait cannot test the predicate, miss
            // this change and then sleep through the notify.
            running_.store(false);
        }
        wake_.notify_all();
        thread_.join();
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void Writer::Run() {
    // A reader that goes away makes writes fail with EPIPE; the signal must
    // not end the caller's process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask applies only to this thread, so EPIPE comes back as an error and SIGPIPE stays
    // pending here.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    OutputFrame snapshot;
    while (running_.load()) {
        frames_.Snapshot(snapshot);
        // A timed-out write is not backed off: the loop takes a new snapshot and tries again
        // straight away.
        if (WriteFrame(fd_, snapshot.bytes(), OutputFrame::kSize, kWriteTimeout) == WriteOutcome::Failed) {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_for(lock, kFailureBackoff, [this] { return !running_.load(); });
        }
    }
}

} // namespace quorvex
