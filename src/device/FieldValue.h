// What a parameter field's text holds. A field is a value only when its whole text is one decimal
// number (blanks around it and one sign allowed) inside the item's range; "12abc", "1.5", "abc"
// and "300" in an 8-bit item are Invalid, never 12, 1, 0 or 44. A text of blanks only is Empty.
// A check box's snapshot text is "1" (ticked) or "0".
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "device/ParameterItem.h"

namespace orvane {

struct FieldValue {
    enum class State { Empty, Invalid, Value };
    State state = State::Empty;
    std::int32_t value = 0;  // when Value
    bool operator==(const FieldValue&) const = default;
};

FieldValue ReadField(std::string_view text, ValueRange range);
inline FieldValue ReadField(std::string_view text, ItemKind kind)
{
    return ReadField(text, RangeOf(kind));
}

}  // namespace orvane
