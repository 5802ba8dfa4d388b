/*
 * Builds the delta-values window's parameter table. MakeItems fills, at compile time, one writable
 * Delta item per channel in channel order, each at the delta-values object with that channel's
 * sub-index. DeltaValuesTable wraps those items with the unset marker, a range of 0 to the largest
 * int32, the delta group and the window's six message texts.
 */
#include "device/DeltaValuesTable.h"

#include <array>
#include <limits>

namespace orvane {

namespace {

constexpr std::array<ParameterItem, tova::kChannels> MakeItems()
{
    std::array<ParameterItem, tova::kChannels> items{};
    for (int channel = 0; channel < tova::kChannels; ++channel)
        items[channel] = {tova::kDeltaValues, tova::ChannelSubIndex(channel), ItemKind::Delta, false};
    return items;
}

constexpr std::array<ParameterItem, tova::kChannels> kItems = MakeItems();

}  // namespace

const ParameterTable& DeltaValuesTable()
{
    // A function-local static: it is built on the first call, once even if several threads call at
    // once, and every later call returns the same object.
    static const ParameterTable table{
        kItems,
        tova::kUnset,
        {0, std::numeric_limits<std::int32_t>::max()},
        false,
        false,
        tova::kGroupDelta,
        {
            "All delta values have been successfully read from the TOVA",
            "All delta values have successfully been written to the TOVA",
            "This will replace the deltas for all values changed\nDo you wish to continue?",
            "This will save ALL delta values currently set in the TOVA to the EEPROM\nDo you wish to "
            "continue?",
            "Delta values saved successfully",
            "Delta values save failure",
        },
    };
    return table;
}

}  // namespace orvane
