#include "output/driverwait.h"

#include "output/devicelock.h"
#include "platform/hirestimer.h"
#include "platform/services.h"

#include <QThread>

namespace output {

void driverSleep(int ms) {
    if (ms <= 0) return;
    if (auto* virtualClock = dynamic_cast<platform::VirtualClock*>(&platform::services().clock()))
        virtualClock->advance(ms);
    else {
        // The output of the other devices goes on while this one takes its time.
        const DeviceLock::Unlocked waiting;
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

} // namespace output
