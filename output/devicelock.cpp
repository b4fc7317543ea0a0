/*
 * Guards the devices with one process-wide recursive mutex and counts each thread's own nested
 * holds, so the user-interface thread runs the release hooks only as its outermost hold ends. Hold
 * takes and counts, Unlocked and releaseAll drop every hold of the calling thread, and retake
 * takes that count back. take records the longest blocked wait per kind of thread, which
 * takeLongestWait reads and resets.
 */
#include "output/devicelock.h"

#include "platform/eventpump.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace output {

namespace {

std::recursive_mutex devices;
// How many times the calling thread has locked the recursive mutex; releaseAll must unlock exactly
// that many times.
thread_local int holds = 0;
// Changed and run on the user-interface thread only.
std::vector<std::pair<const void*, std::function<void()>>> releaseHooks;
std::atomic<double> longestWait[2]{0.0, 0.0}; // [1]: the user-interface thread

// Takes the lock, noting how long it had to wait for it.
void take() {
    if (devices.try_lock()) return;
    const auto start = std::chrono::steady_clock::now();
    devices.lock();
    const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::atomic<double>& longest = longestWait[platform::onUserInterfaceThread() ? 1 : 0];
    // Raises the maximum without a lock: a failed compare_exchange_weak reloads seen, and the loop
    // stops once another thread has stored a longer wait.
    for (double seen = longest.load(); waited > seen && !longest.compare_exchange_weak(seen, waited);) {
    }
}

void runReleaseHooks() {
    if (platform::onUserInterfaceThread())
        for (const auto& [key, hook] : releaseHooks)
            hook();
}

} // namespace

DeviceLock::Hold::Hold() {
    take();
    ++holds;
}

DeviceLock::Hold::~Hold() {
    if (holds == 1) runReleaseHooks();
    --holds;
    devices.unlock();
}

DeviceLock::Unlocked::Unlocked() {
    if (holds > 0) runReleaseHooks();
    holds_ = releaseAll();
}

DeviceLock::Unlocked::~Unlocked() {
    retake(holds_);
}

double DeviceLock::takeLongestWait(bool userInterface) {
    return longestWait[userInterface ? 1 : 0].exchange(0.0);
}

void DeviceLock::addReleaseHook(const void* key, std::function<void()> hook) {
    releaseHooks.emplace_back(key, std::move(hook));
}

void DeviceLock::removeReleaseHook(const void* key) {
    std::erase_if(releaseHooks, [key](const auto& entry) { return entry.first == key; });
}

int DeviceLock::releaseAll() {
    const int released = holds;
    for (; holds > 0; --holds)
        devices.unlock();
    return released;
}

void DeviceLock::retake(int count) {
    for (; holds < count; ++holds)
        take();
}

} // namespace output
