// NMT states of the simulated nodes (TOVA and EDS), valued as the node-guarding and heartbeat byte
// shows them.
#pragma once

#include <cstdint>

#include "protocol/NmtProtocol.h"

namespace orvane::sim {

enum class NmtState : std::uint8_t {
    kInitialising = kNmtStateBootUp,
    kStopped = kNmtStateStopped,
    kOperational = kNmtStateOperational,
    kPreOperational = kNmtStatePreOperational,
};

}  // namespace orvane::sim
