#include "output/driverwait.h"

#include "platform/hirestimer.h"
#include "platform/services.h"

#include <QThread>

namespace output {

void driverSleep(int ms) {
    if (ms <= 0) return;
    if (auto* virtualClock = dynamic_cast<platform::VirtualClock*>(&platform::services().clock()))
        virtualClock->advance(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace output
