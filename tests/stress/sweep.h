#pragma once

// Input at every yield, by construction. From each start state of a small
// table, every operator action and timer tick that can run there (a
// "handler") runs once to count the yields at which it lets input in; then,
// for every such yield k and every operator action a of a compact table, the
// handler runs again with a delivered at its k-th yield, everything finishes
// on the virtual clock, and the desk must keep the random sessions'
// invariants and end as it ends when a runs just before the handler, just
// after it, or (when a arrived while the desk was locked, and changed nothing)
// not at all.
//
// Each run starts a console of its own and brings it into the start state the
// same way, so every run starts from the same desk, also inside a running fade
// (the handler then runs at one of the fade's yields). A run that crashes the
// program names itself on the way out.

#include <string>
#include <vector>

namespace sweep {

struct Options {
    // Sites: at every place a handler yields (a distinct call stack), the
    // first two and the last two of its yields; Every: all yields.
    enum class Yields { Sites, Every } yields = Yields::Sites;
    std::string handler; // only handlers whose name contains this
    std::string action;  // only actions whose name contains this
    int yield = 0;       // only this yield (with handler and action: one run)
    int share = 1;       // sweep every share-th (handler, action) pair only (a checked build's slower runs)
    bool verbose = false;
};

struct Finding {
    std::string handler, action; // action empty: the handler alone
    int yield = 0;               // the yield input came at, or one of the codes below
    static constexpr int Alone = 0;   // the handler alone
    static constexpr int Before = -1; // the action just before the handler
    static constexpr int After = -2;  // the action just after it
    std::string kind, detail;
};

struct Result {
    int handlers = 0;         // handlers run in the start state
    int yieldingHandlers = 0; // of those, the ones that let input in
    long yields = 0;          // their yields, all counted
    long sweptYields = 0;     // the yields input was delivered at
    long actions = 0;         // (handler, action) pairs swept
    long runs = 0;            // child runs, references and counts included
    std::vector<Finding> findings;
};

// The start states by name.
std::vector<std::string> startStates();

Result sweepStartState(const std::string& state, const Options& options);

} // namespace sweep
