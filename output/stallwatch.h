#pragma once
// A write to an FTDI chip that runs out of its time-out is a late frame, not a
// dead device: the chip may only be slow (a busy hub, a virtual machine, a
// device waking up). A device counts as stalled, and is then handled as a
// failed write, only once it has taken no whole frame for a second.
//
//   StallWatch watch;
//   if (everything went) watch.whole();
//   else if (watch.cut(clock.now())) ...  // stalled: report, close
//
// Times are the services' clock (ms).

#include <optional>

namespace output {

inline constexpr double StalledAfterMs = 1000;

class StallWatch {
public:
    // A whole frame went out.
    void whole() { cutSince_.reset(); }
    // A frame was cut short at `now`; true once every frame since the first
    // cut one has been cut for StalledAfterMs.
    bool cut(double now) {
        if (!cutSince_) cutSince_ = now;
        return now - *cutSince_ >= StalledAfterMs;
    }

private:
    std::optional<double> cutSince_;
};

} // namespace output
