// The parameter groups a TOVA node stores in EEPROM ("Save", object 0x1010 "save") or restores to
// their defaults ("Invalidate", object 0x1011 "load"), as the configuration window offers them.
//
// The node restores the delta-change and the window-limit groups only together with all
// parameters: their restore sub-index is that of "All parameters". Only firmware above 41 holds
// them apart, so the window offers them only for such a node.
//
// Thread rule: constants; readable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "protocol/TovaObjectMap.h"

namespace orvane {

struct EepromGroup {
    std::string_view name;         // the radio button
    std::uint8_t storeSubIndex;    // of 0x1010
    std::uint8_t restoreSubIndex;  // of 0x1011
    bool needsStoreOnlyFirmware;   // offered only when the node's firmware holds the group apart
};

inline constexpr std::array<EepromGroup, 5> kEepromGroups = {{
    {"All parameters", tova::kGroupAll, tova::kGroupAll, false},
    {"Communication parameters", tova::kGroupCommunication, tova::kGroupCommunication, false},
    {"Application parameters", tova::kGroupApplication, tova::kGroupApplication, false},
    {"Delta-change parameters", tova::kGroupDelta, tova::kGroupAll, true},
    {"ADC upper/lower limit parameters", tova::kGroupWindowLimits, tova::kGroupAll, true},
}};

}  // namespace orvane
