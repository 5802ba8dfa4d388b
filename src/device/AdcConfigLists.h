// The drop-down lists of the ADC configuration and the node entries behind them. A list's position
// is the code the node holds: rate code, range code, channel count, mode code.
//
// Entries, position 0 first:
//   "ADC Conversion Rate:"     "15.0Hz (0)" ... "7.51Hz (7)"
//   "ADC Range:"               "100mV (0)" ... "2.5V (5)"
//   "Number of ADC Channels:"  "0" ... "64"
//   "ADC Mode:"                "Bipolar (0)", "Unipolar (1)"
//
// Thread rule: constants and pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/TovaObjectMap.h"

namespace orvane {

enum class AdcList { Rate, Range, Channels, Mode };

// In the order the window shows them, top to bottom.
inline constexpr std::array<AdcList, 4> kAdcLists = {AdcList::Rate, AdcList::Range, AdcList::Channels,
                                                     AdcList::Mode};

// The list's label, e.g. "ADC Range:".
std::string AdcListLabel(AdcList list);
// The list's entries, position 0 first.
std::vector<std::string> AdcListEntries(AdcList list);
// The entry of the node's object dictionary that holds the list's code (one byte).
tova::Entry AdcListEntry(AdcList list);
// The position that shows a code read from the node; nothing (no selection) for a code the list
// does not hold.
std::optional<int> AdcListPosition(AdcList list, std::uint32_t code);

}  // namespace orvane
