// The entries of the simulated TOVA node's object dictionary, with their defaults and ranges.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/TovaConfig.h"
#include "sim/TovaEntry.h"

namespace orvane::sim {

// Number of analog input channels.
inline constexpr int kTovaChannels = 64;
// Sub-index that writes one value to all 64 channels of 0x6424, 0x6425 and 0x6426.
inline constexpr std::uint8_t kTovaAllChannels = 0xFF;
// Signatures of "save" (0x1010) and "load" (0x1011) as little-endian 32-bit values.
inline constexpr std::uint32_t kTovaSaveSignature = 0x65766173;
inline constexpr std::uint32_t kTovaLoadSignature = 0x64616F6C;
// Byte that enables the next calibration write or erase (0x2D00) and the erase byte (0x2C0x).
inline constexpr std::uint32_t kTovaWriteEnable = 0xA5;
inline constexpr std::uint32_t kTovaEraseByte = 0xEE;

// Four characters packed little-endian (first character in the lowest byte), as an SDO carries a
// four-byte visible string; missing characters are blanks.
std::uint32_t TovaPackText(std::string_view text);

// Every entry of a node built from config, value and EEPROM image at their defaults.
std::vector<TovaEntry> TovaDictionaryLayout(const TovaConfig& config);

}  // namespace orvane::sim
