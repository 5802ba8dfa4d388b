// NMT states of the simulated TOVA node, valued as the node-guarding and heartbeat byte shows them.
#pragma once

#include <cstdint>

namespace orvane::sim {

enum class TovaNmtState : std::uint8_t {
    kInitialising = 0x00,
    kStopped = 0x04,
    kOperational = 0x05,
    kPreOperational = 0x7F,
};

}  // namespace orvane::sim
