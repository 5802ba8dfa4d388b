// Number conversion of the windows' text fields.
//
// Decimal fields take the leading integer: leading blanks and one sign are accepted, conversion
// stops at the first non-digit ("12ab" -> 12, " -7" -> -7). Hexadecimal fields take the leading
// hexadecimal number with or without "0x" ("1F" -> 31, "0x1f" -> 31). Values beyond the int range
// are clamped to it.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// The leading decimal integer, or nothing when the text does not start with one.
std::optional<int> ParseLeadingDecimal(std::string_view text);
// The leading hexadecimal number (an optional "0x"/"0X" after the sign), or nothing.
std::optional<int> ParseLeadingHex(std::string_view text);
// As ParseLeadingDecimal, with 0 for a text without a number (the rule of the edit fields).
int LeadingDecimalOrZero(std::string_view text);

}  // namespace orvane
