// Number conversion of text fields and texts read from nodes.
//
// Whole numbers (every field whose value goes to the bus or a node): the whole text is one number,
// blanks around it allowed, nothing else: " 12 " -> 12, "12abc", "1.5", "" and "0x" -> nothing.
// Decimal: one sign allowed. Hexadecimal: an optional "0x"/"0X", no sign ("0x1f" and "1F" -> 31).
// A number too large for the range asked for gives nothing, never its low bits.
//
// Leading numbers (texts read from a node, such as a version): leading blanks and one sign are
// accepted, conversion stops at the first non-digit ("12ab" -> 12, " -7" -> -7); hexadecimal with
// or without "0x". Values beyond the int range are clamped to it.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// The whole text as a decimal number in min..max, or nothing.
std::optional<int> WholeDecimalIn(std::string_view text, int min, int max);
// The whole text as a hexadecimal number (optional "0x") in min..max, or nothing.
std::optional<int> WholeHexIn(std::string_view text, int min, int max);

// A number given as a program argument: the whole text, decimal (one leading minus allowed) or
// hexadecimal with "0x"/"0X" (no sign), without blanks, in min..max; or nothing.
std::optional<std::int64_t> WholeArgumentIn(std::string_view text, std::int64_t min, std::int64_t max);

// A whole number of up to 64 bits, its sign kept apart from its magnitude so that a caller can
// check it against a signed or an unsigned 64-bit range alike: the whole text (blanks around it
// allowed), one sign, then decimal digits or "0x"/"0X" and hexadecimal digits (" -0x80 " is
// -128). A magnitude above 2^64 - 1 gives nothing, never its low bits.
struct SignedMagnitude {
    bool negative = false;
    std::uint64_t magnitude = 0;
    friend bool operator==(const SignedMagnitude&, const SignedMagnitude&) = default;
};
std::optional<SignedMagnitude> WholeNumber64(std::string_view text);

// The leading decimal integer, or nothing when the text does not start with one.
std::optional<int> ParseLeadingDecimal(std::string_view text);
// The leading hexadecimal number (an optional "0x"/"0X" after the sign), or nothing.
std::optional<int> ParseLeadingHex(std::string_view text);
// As ParseLeadingDecimal, with 0 for a text without a number (the rule of the edit fields).
int LeadingDecimalOrZero(std::string_view text);

}  // namespace orvane
