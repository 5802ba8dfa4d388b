// Small helpers for the tests of the value text forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/TypedValue.h"

namespace orvane::testing_values {

using Bytes = std::vector<std::uint8_t>;

// The bytes a text enters as, or nothing when it is refused.
inline std::optional<Bytes> Entered(DataType type, std::string_view text)
{
    ValueBytes value = ParseValue(type, text);
    if (!value.ok()) return std::nullopt;
    return value.bytes;
}

// The text shown for bytes, or "<problem: reason>" when they are no value.
inline std::string Shown(DataType type, const Bytes& bytes)
{
    const ValueText text = FormatValue(type, bytes);
    return text.ok() ? text.text : "<problem: " + text.reason + ">";
}

}  // namespace orvane::testing_values
