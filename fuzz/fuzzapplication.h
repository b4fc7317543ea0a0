#pragma once

// The one QApplication of a fuzz run, offscreen unless the environment names a platform.

#include <QApplication>

namespace fuzz {

inline void ensureApplication() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "lumivor_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace fuzz
