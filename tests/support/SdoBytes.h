// The eight data bytes of an SDO frame as the tests spell them: command, index (low byte first),
// sub-index and four value bytes (lowest first). Tests state the bytes they expect on the bus
// themselves rather than through the program's own frame builders.
#pragma once

#include <array>
#include <cstdint>

namespace orvane::test {

inline std::array<std::uint8_t, 8> SdoBytes(std::uint8_t command, std::uint16_t index, std::uint8_t sub,
                                            std::uint32_t value = 0)
{
    return {command,
            static_cast<std::uint8_t>(index & 0xFF),
            static_cast<std::uint8_t>(index >> 8),
            sub,
            static_cast<std::uint8_t>(value & 0xFF),
            static_cast<std::uint8_t>((value >> 8) & 0xFF),
            static_cast<std::uint8_t>((value >> 16) & 0xFF),
            static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace orvane::test
