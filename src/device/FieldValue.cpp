/*
 * Classifies a field's text. Blank-only text, including empty text, is Empty. Otherwise
 * WholeDecimalIn must read the whole text as one number in range, giving Value; if it cannot, the
 * result is Invalid with value 0.
 */
#include "device/FieldValue.h"

#include <algorithm>

#include "base/FieldNumbers.h"

namespace orvane {

namespace {

bool AllBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
}

}  // namespace

FieldValue ReadField(std::string_view text, ValueRange range)
{
    if (AllBlank(text)) return {};
    const std::optional<int> value = WholeDecimalIn(text, range.min, range.max);
    if (!value) return {FieldValue::State::Invalid, 0};
    return {FieldValue::State::Value, *value};
}

}  // namespace orvane
