// The CRC of an SDO block transfer: CRC-16 with the polynomial x^16 + x^12 + x^5 + 1 (0x1021),
// starting at 0, bits not reflected, no final XOR; sent low byte first in the end frame.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <span>

namespace orvane {

// The CRC of data, continued from crc (0 for the start of a transfer).
std::uint16_t SdoBlockCrc(std::span<const std::uint8_t> data, std::uint16_t crc = 0);

}  // namespace orvane
