#pragma once

// The frames (start code first) a K8062 assembles from the packets it receives,
// decoded from the packet kinds alone.

#include "platform/k8062.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline std::vector<std::vector<std::uint8_t>> decodeK8062Frames(const std::vector<platform::k8062::Packet>& packets) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const platform::k8062::Packet& p : packets) {
        // Packets before the first frame start belong to no whole frame.
        if (p[0] != 4 && frames.empty()) continue;
        switch (p[0]) {
        case 4:
            frames.emplace_back(p[1], 0);
            frames.back().insert(frames.back().end(), p.begin() + 2, p.end());
            break;
        case 5:
            frames.back().insert(frames.back().end(), p[1], 0);
            frames.back().insert(frames.back().end(), p.begin() + 2, p.end());
            break;
        case 2:
            frames.back().insert(frames.back().end(), p.begin() + 1, p.end());
            break;
        case 3:
            frames.back().push_back(p[1]);
            break;
        default:
            ADD_FAILURE() << "unknown packet kind " << int(p[0]);
        }
    }
    return frames;
}
