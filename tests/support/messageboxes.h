#pragma once

// The texts of the message boxes shown so far under simulated services, in
// the order shown.

#include "platform/simulatedservices.h"
#include "tests/support/printers.h"

#include <QStringList>

inline QStringList boxTexts(platform::SimulatedServices& sim) {
    QStringList texts;
    for (const auto& shown : sim.messageBoxes().shown())
        texts << shown.request.text;
    return texts;
}
