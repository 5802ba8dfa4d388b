// One entry of a parameter window's fixed item table, and what its kind means: the bytes a write
// sends and the values a field may hold.
//
// Ranges: a check box holds 0 or 1, an 8-bit item 0..255, a 16-bit item 0..65535, a delta
// threshold 0..5000000 µV and a window limit -5000000..5000000 µV. A value outside its item's
// range is never sent (never its low bits).
//
// Thread rule: constants and pure functions.
#pragma once

#include <cstdint>

#include "protocol/TovaObjectMap.h"

namespace orvane {

enum class ItemKind { CheckBox, Unsigned8, Unsigned16, Delta, Limit };

struct ParameterItem {
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    ItemKind kind = ItemKind::Unsigned8;
    bool readOnly = false;
};

struct ValueRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool Holds(std::int64_t value) const { return value >= min && value <= max; }
};

constexpr ValueRange RangeOf(ItemKind kind)
{
    switch (kind) {
        case ItemKind::CheckBox:
            return {0, 1};
        case ItemKind::Unsigned8:
            return {0, 0xFF};
        case ItemKind::Unsigned16:
            return {0, 0xFFFF};
        case ItemKind::Delta:
            return {0, tova::kMaxDelta};
        case ItemKind::Limit:
            return {-tova::kMaxLimit, tova::kMaxLimit};
    }
    return {};
}

// Bytes a write of the item sends: 1 for check boxes and 8-bit items, 2 for 16-bit, 4 otherwise.
constexpr int BytesOf(ItemKind kind)
{
    switch (kind) {
        case ItemKind::CheckBox:
        case ItemKind::Unsigned8:
            return 1;
        case ItemKind::Unsigned16:
            return 2;
        case ItemKind::Delta:
        case ItemKind::Limit:
            return 4;
    }
    return 4;
}

}  // namespace orvane
