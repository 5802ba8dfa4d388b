// The entries of the simulated TOVA node's object dictionary, with their defaults and ranges.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/TovaObjectMap.h"
#include "sim/TovaConfig.h"
#include "sim/TovaEntry.h"

namespace orvane::sim {

// Four characters packed little-endian (first character in the lowest byte), as an SDO carries a
// four-byte visible string; missing characters are blanks.
std::uint32_t TovaPackText(std::string_view text);

// Every entry of a node built from config, value and EEPROM image at their defaults.
std::vector<TovaEntry> TovaDictionaryLayout(const TovaConfig& config);

}  // namespace orvane::sim
