/*
 * Parses the leading number of a text field. Both parsers skip blanks and one sign, then share
 * ParseDigits, which adds up digits in a long long and clamps the result to the int range.
 */
#include "traffic/TextNumbers.h"

#include <climits>
#include <cstddef>

namespace orvane {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int DigitValue(char c, int base)
{
    // 36 is not below base 10 or base 16, so any character outside 0-9, a-f and A-F gives -1. A
    // letter digit in base 10 also gives -1, since its value of 10 or more is not below the base.
    int value = 36;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Skips blanks and one sign; returns whether the sign was a minus.
bool SkipBlanksAndSign(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
    return false;
}

std::optional<int> ParseDigits(std::string_view text, std::size_t pos, int base, bool negative)
{
    long long value = 0;
    bool any = false;
    for (; pos < text.size() && DigitValue(text[pos], base) >= 0; ++pos) {
        any = true;
        // Once value passes INT_MAX + 1 it stops growing, so long long cannot overflow however
        // many digits follow. "99999999999" keeps a value above INT_MAX and is clamped to it
        // below.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * base + DigitValue(text[pos], base);
    }
    if (!any) return std::nullopt;
    // The sign is applied before clamping, so "-2147483648" reaches INT_MIN exactly.
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> ParseLeadingDecimal(std::string_view text)
{
    std::size_t pos = 0;
    const bool negative = SkipBlanksAndSign(text, pos);
    return ParseDigits(text, pos, 10, negative);
}

std::optional<int> ParseLeadingHex(std::string_view text)
{
    std::size_t pos = 0;
    const bool negative = SkipBlanksAndSign(text, pos);
    const bool prefixed =
        pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
    // The prefix is skipped only when a hex digit follows it, so "0x" alone or "0xg" parses as 0
    // from its leading zero.
    if (prefixed && pos + 2 < text.size() && DigitValue(text[pos + 2], 16) >= 0) pos += 2;
    return ParseDigits(text, pos, 16, negative);
}

int LeadingDecimalOrZero(std::string_view text)
{
    return ParseLeadingDecimal(text).value_or(0);
}

}  // namespace orvane
