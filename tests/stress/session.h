#pragma once

// A random operator session on the virtual clock. The operator's input goes
// through the real keys and faders of the console, at the top level and at
// every yield a handler makes (the simulated event pump's input hook), where
// it runs inside the handler that yielded, as queued input would. After every
// action the desk's invariants are checked; the first broken one ends the
// session. Everything is drawn from one generator seeded with the session's
// seed, so a seed replays its session exactly.

#include <cstdint>
#include <string>
#include <vector>

namespace stress {

struct Failure {
    std::string kind;               // which invariant, the same text for every seed
    std::string detail;             // the values that broke it
    int step = 0;                   // top-level action during which it broke
    std::vector<std::string> trace; // the last actions before it
};

struct Options {
    std::uint32_t seed = 1;
    int actions = 300;  // top-level actions
    bool trace = false; // print every action as it runs
    int watch = 0;      // with trace, a channel whose levels are printed between actions
};

// Plays one session to its end (a hang ends it early); the first failure of
// each broken invariant, in order.
std::vector<Failure> playSession(const Options& options);

} // namespace stress
