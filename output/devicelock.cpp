#include "output/devicelock.h"

#include "platform/eventpump.h"

#include <mutex>
#include <utility>
#include <vector>

namespace output {

namespace {

std::recursive_mutex devices;
thread_local int holds = 0;
// Changed and run on the user-interface thread only.
std::vector<std::pair<const void*, std::function<void()>>> releaseHooks;

} // namespace

DeviceLock::Hold::Hold() {
    devices.lock();
    ++holds;
}

DeviceLock::Hold::~Hold() {
    if (holds == 1 && platform::onUserInterfaceThread())
        for (const auto& [key, hook] : releaseHooks)
            hook();
    --holds;
    devices.unlock();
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
        devices.lock();
}

} // namespace output
