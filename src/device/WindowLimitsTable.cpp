/*
 * Lays out the limits window's items at compile time, two per channel at the positions
 * UpperLimitItem and LowerLimitItem give. It then wraps them with the unset marker, the limit
 * range, the window group and the window's messages into one table that is built on first call.
 */
#include "device/WindowLimitsTable.h"

#include <array>

namespace orvane {

namespace {

constexpr std::array<ParameterItem, 2 * tova::kChannels> MakeItems()
{
    std::array<ParameterItem, 2 * tova::kChannels> items{};
    for (int channel = 0; channel < tova::kChannels; ++channel) {
        // A channel's upper and lower items share this sub-index and differ only in object index.
        // Channel 3, for example, fills items 6 and 7.
        const std::uint8_t sub = tova::ChannelSubIndex(channel);
        items[UpperLimitItem(channel)] = {tova::kUpperLimits, sub, ItemKind::Limit, false};
        items[LowerLimitItem(channel)] = {tova::kLowerLimits, sub, ItemKind::Limit, false};
    }
    return items;
}

// Built by the compiler and living for the whole program, so the table's reference to it never
// dangles.
constexpr std::array<ParameterItem, 2 * tova::kChannels> kItems = MakeItems();

}  // namespace

const ParameterTable& WindowLimitsTable()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const ParameterTable table{
        kItems,
        tova::kUnsetLimit,
        RangeOf(ItemKind::Limit),
        false,
        true,
        tova::kGroupWindowLimits,
        {
            "All window values have been successfully read from the TOVA",
            "All window values have successfully been written to the TOVA",
            "This will replace the limits for all values changed\nDo you wish to continue?",
            "This will save ALL window limit values currently set in the TOVA to the EEPROM\nDo you wish to "
            "continue?",
            "Window limit values saved successfully",
            "Window limit values save failure",
        },
    };
    return table;
}

}  // namespace orvane
