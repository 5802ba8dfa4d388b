// A frame on a simulated bus: just what travels on the wire.
#pragma once

#include <array>
#include <cstdint>

#include "traffic/CanFrame.h"

namespace orvane::sim {

struct SimFrame {
    std::uint16_t cobId = 0;
    bool rtr = false;
    // Classic frames: the DLC (at most 8 bytes carried). FD frames: the FD DLC code.
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
    // Beyond the base frame, as CanFrame has them: kFrame* bits, the 29-bit identifier of an
    // extended frame and bytes 8..63 of an FD frame. The bus carries such frames from port to
    // port only: the simulated nodes speak CANopen and never hear them.
    std::uint8_t format = 0;
    std::uint32_t extendedId = 0;
    std::array<std::uint8_t, kMaxFdBytes - 8> fdData{};

    friend bool operator==(const SimFrame&, const SimFrame&) = default;
};

// Whether the frame is extended or FD (never for the nodes).
inline bool IsLayer2Only(const SimFrame& f)
{
    return (f.format & (kFrameExtended | kFrameFd)) != 0;
}

// The frame as a port receives it (time stamp and port name left empty), and a port's frame as
// the wire carries it.
CanFrame ToCanFrame(const SimFrame& frame);
SimFrame FromCanFrame(const CanFrame& frame);

// Priority in arbitration: the lower key wins, as the bits on the wire decide it (11 identifier
// bits, then RTR or SRR, IDE, the 18 more bits of an extended identifier and its RTR): a base
// frame wins over an extended one whose first 11 bits are the same.
std::uint64_t ArbitrationKey(const SimFrame& frame);

// Number of bits the frame occupies on the wire, stuff bits left out (see traffic/FrameBits.h).
int FrameBits(const SimFrame& frame);

}  // namespace orvane::sim
