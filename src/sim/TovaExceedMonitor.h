// Watches the active analog channels against their window limits (0x6424 upper, 0x6425 lower) and
// counts every channel that leaves its window into the exceed counter 0x2150 (saturating at 255),
// while window mode (0x2140) is enabled. A channel counts again only after it has come back inside.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <bitset>
#include <vector>

#include "sim/TovaObjectDictionary.h"
#include "sim/TovaSignals.h"

namespace orvane::sim {

class TovaExceedMonitor {
public:
    // Every channel counts as inside.
    void Reset() { outside_.reset(); }
    // One scan of the active channels; returns the channels that left their window in it.
    std::bitset<64> Update(const std::vector<TovaSample>& analog, TovaObjectDictionary& od);

private:
    std::bitset<64> outside_;
};

}  // namespace orvane::sim
