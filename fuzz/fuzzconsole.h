#pragma once

// The one console of a fuzz run, headless on the simulated services in a
// temporary working folder, as the tests build it.

#include "fuzzapplication.h"
#include "fuzzcheck.h"

#include "console/lumivor.h"
#include "platform/simulatedservices.h"

namespace fuzz {

struct Console {
    platform::SimulatedServices sim;
    Lumivor w;
};

// Started as the program starts, without settings: no interface, nothing loaded.
inline Console& console() {
    static Console* c = [] {
        ensureApplication();
        auto* made = new Console;
        made->w.Form_Load();
        return made;
    }();
    return *c;
}

} // namespace fuzz
