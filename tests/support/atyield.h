#pragma once

// Operator input that arrives while a handler yields to the message loop: the
// input runs inside that handler, at the n-th yield from now, once.
//
//     AtYield group(sim, [&] { w.PageChoise_Click(2); });
//     w.HiResTimer14_Timer();            // its first yield switches the group
//     EXPECT_TRUE(group.delivered());

#include "platform/simulatedservices.h"

#include <functional>
#include <utility>

class AtYield {
public:
    AtYield(platform::SimulatedServices& sim, std::function<void()> input, int nth = 1)
        : sim_(sim), input_(std::move(input)), countdown_(nth) {
        sim_.pump().setInputHook([this] {
            if (countdown_ <= 0 || --countdown_ > 0) return;
            input_();
        });
    }
    ~AtYield() { sim_.pump().setInputHook({}); }
    AtYield(const AtYield&) = delete;
    AtYield& operator=(const AtYield&) = delete;

    bool delivered() const { return countdown_ <= 0; }

private:
    platform::SimulatedServices& sim_;
    std::function<void()> input_;
    int countdown_;
};
