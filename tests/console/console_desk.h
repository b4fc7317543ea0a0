#pragma once

// A console on the simulated services, never shown, for the tests of the
// legends, the monitor and the readouts.

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "platform/hirestimer.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"
#include "tests/support/colours.h"
#include "tests/support/printers.h"

#include <QApplication>
#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace consoletest {

struct ConsoleDesk : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();
    Lumivor& w = *console;

    QString readout() const { return w.Label4[0]->Caption(); }
    QString tag() const { return w.Label2[43]->Caption(); }
};

} // namespace consoletest
