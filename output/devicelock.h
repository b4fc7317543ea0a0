#pragma once
// The devices' lock. The output thread holds it for each frame it sends; the
// user-interface thread holds it while it opens, closes or searches a device.
// So a frame never reaches a device in the middle of its opening or closing,
// and two threads never call into one device at once.
//
// The user-interface thread lets go of it whenever a handler lets the message
// loop run (a yield, a message box; see OutputThread): those are the moments
// at which a tick could run between a handler's steps, so frames come at the
// same points of an opening as they would on one thread.
//
//   output::DeviceLock::Hold devices;   // for the rest of the scope

#include <functional>

namespace output {

class DeviceLock {
public:
    // Holds the lock for its lifetime; a thread that holds it may take it again.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Run on the user-interface thread just before its outermost hold ends,
    // each under the key it was added with.
    static void addReleaseHook(const void* key, std::function<void()> hook);
    static void removeReleaseHook(const void* key);

    // Lets go of every hold the calling thread has for its lifetime, then
    // takes them again: for a wait in the middle of a device section that
    // must not stop the output (a device's time to answer). The console as it
    // stands is published first, as at the end of a hold.
    class Unlocked {
    public:
        Unlocked();
        ~Unlocked();
        Unlocked(const Unlocked&) = delete;
        Unlocked& operator=(const Unlocked&) = delete;

    private:
        int holds_;
    };

    // Lets go of every hold the calling thread has, for a run of the message
    // loop; returns how many, for retake().
    static int releaseAll();
    static void retake(int holds);

    // The longest time, in ms, that a hold of the user-interface thread (or,
    // with false, of any other thread) waited for the lock since the last call.
    static double takeLongestWait(bool userInterface = true);
};

} // namespace output
