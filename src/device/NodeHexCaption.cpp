/*
 * Formats the Node ID field's number as a hexadecimal caption, with its sign.
 */
#include "device/NodeHexCaption.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "base/FieldNumbers.h"

namespace orvane {

namespace {

bool HoldsDigit(std::string_view text)
{
    return text.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

std::string NodeHexCaption(std::string_view fieldText)
{
    if (!HoldsDigit(fieldText)) return "(0x00)";
    // The lower bound INT_MIN + 1 keeps the negation below from overflowing; text outside the
    // range, or not a whole number, gives no caption.
    const std::optional<int> number = WholeDecimalIn(fieldText, INT_MIN + 1, INT_MAX);
    if (!number) return {};
    char text[32];
    std::snprintf(text, sizeof text, *number < 0 ? "(-0x%02x)" : "(0x%02x)",
                  static_cast<unsigned>(*number < 0 ? -*number : *number));
    return text;
}

}  // namespace orvane
