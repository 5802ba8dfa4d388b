// A frame on a simulated bus: just what travels on the wire.
#pragma once

#include <array>
#include <cstdint>

namespace orvane::sim {

struct SimFrame {
    std::uint16_t cobId = 0;
    bool rtr = false;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};

    friend bool operator==(const SimFrame&, const SimFrame&) = default;
};

// Number of bits a standard (11-bit identifier) frame occupies on the wire, worst-case stuffing
// left out: SOF..EOF plus interframe space.
inline constexpr int FrameBits(const SimFrame& f)
{
    const int dataBits = f.rtr ? 0 : 8 * (f.dlc > 8 ? 8 : f.dlc);
    return 47 + dataBits;
}

}  // namespace orvane::sim
