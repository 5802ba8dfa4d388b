/*
 * Converts frames field by field between the simulator's form and CanFrame, and derives the two
 * values the bus needs from a frame: its arbitration rank and its bit count on the wire.
 */
#include "sim/SimFrame.h"

#include "traffic/FrameBits.h"

namespace orvane::sim {

CanFrame ToCanFrame(const SimFrame& frame)
{
    CanFrame received;
    received.cobId = frame.cobId;
    received.rtr = frame.rtr ? 1 : 0;
    received.dlc = frame.dlc;
    received.data = frame.data;
    received.format = frame.format;
    received.extendedId = frame.extendedId;
    received.fdData = frame.fdData;
    return received;
}

SimFrame FromCanFrame(const CanFrame& frame)
{
    SimFrame sent;
    sent.cobId = frame.cobId;
    sent.rtr = frame.rtr != 0;
    sent.dlc = frame.dlc;
    sent.data = frame.data;
    sent.format = frame.format;
    sent.extendedId = frame.extendedId;
    sent.fdData = frame.fdData;
    return sent;
}

// The lower key wins, as bits follow their order on the wire: a standard data frame beats an
// extended one with the same first 11 bits, since its bit 19 (RTR) is 0 where the extended frame's
// SRR is 1.
std::uint64_t ArbitrationKey(const SimFrame& frame)
{
    const std::uint64_t remote = frame.rtr ? 1 : 0;
    if ((frame.format & kFrameExtended) == 0) {
        // The RTR bit follows the 11 bits; a dominant IDE and nothing more.
        return static_cast<std::uint64_t>(frame.cobId & 0x7ff) << 20 | remote << 19;
    }
    const std::uint64_t id = frame.extendedId & 0x1fffffff;
    // SRR and IDE are recessive.
    return (id >> 18) << 20 | 1ULL << 19 | 1ULL << 18 | (id & 0x3ffff) << 1 | remote;
}

int FrameBits(const SimFrame& frame)
{
    return NominalFrameBits(ToCanFrame(frame));
}

}  // namespace orvane::sim
