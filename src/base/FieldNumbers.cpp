/*
 * Converts text to numbers in two ways: whole-text parsers reject any stray character or
 * out-of-range value, and leading parsers stop at the first non-digit and clamp to int.
 * WholeDecimalIn and WholeHexIn trim blanks and strip a sign or "0x", then WholeDigits checks each
 * digit against a magnitude limit. The leading parsers share SkipBlanksAndSign and ParseDigits.
 * WholeArgumentIn and WholeNumber64 hand the digits to std::from_chars, which reports overflow
 * itself.
 */
#include "base/FieldNumbers.h"

#include <charconv>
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
    // 36 exceeds both bases used here, so any character that is not a hexadecimal digit gives -1;
    // in base 10, a-f and A-F give -1 too.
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
    // Only one sign is taken; a second one is left in place and stops ParseDigits with no digits.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
    return false;
}

std::optional<int> ParseDigits(std::string_view text, std::size_t pos, int base, bool negative)
{
    long long value = 0;
    bool any = false;
    for (; pos < text.size() && DigitValue(text[pos], base) >= 0; ++pos) {
        any = true;
        // Growth stops once value passes INT_MAX + 1, so the long long cannot overflow however
        // many digits follow, while the loop still consumes them. Keeping INT_MAX + 1 lets
        // "-2147483648" negate to exactly INT_MIN.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * base + DigitValue(text[pos], base);
    }
    if (!any) return std::nullopt;
    if (negative) value = -value;
    // Larger magnitudes are clamped: "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The digits of text from pos to the end, in base; nothing when there are none, another character
// follows, or the value exceeds limit.
std::optional<long long> WholeDigits(std::string_view text, std::size_t pos, int base, long long limit)
{
    // An empty digit run gives nothing, so "", "+" and "0x" end up rejected.
    if (pos >= text.size()) return std::nullopt;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checking after each digit stops before overflow: value never exceeds limit, at most
        // 2^31, before the next digit multiplies it by at most 16.
        if (value > limit) return std::nullopt;
    }
    return value;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<int> InRange(std::optional<long long> value, int min, int max)
{
    if (!value || *value < min || *value > max) return std::nullopt;
    return static_cast<int>(*value);
}

}  // namespace

std::optional<int> WholeDecimalIn(std::string_view text, int min, int max)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The magnitude limit follows the sign: with min -128 and max 127, "-128" may reach 128, but
    // "128" only 127.
    const long long limit = negative ? -static_cast<long long>(min) : static_cast<long long>(max);
    // A negative limit means this sign cannot fit the range. For example, with min -10 and max -1,
    // "3" gets limit -1 and gives nothing.
    if (limit < 0) return std::nullopt;
    const std::optional<long long> magnitude = WholeDigits(text, 0, 10, limit);
    if (!magnitude) return std::nullopt;
    // InRange still checks the other bound: with min 5, "3" passes WholeDigits but fails here.
    return InRange(negative ? -*magnitude : *magnitude, min, max);
}

std::optional<int> WholeHexIn(std::string_view text, int min, int max)
{
    text = Trimmed(text);
    // Stripping needs at least two characters; a bare "0x" leaves an empty text that WholeDigits
    // rejects. A sign is not a hexadecimal digit, so it fails there too.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // With max below 0 no unsigned hexadecimal value can fit.
    if (max < 0) return std::nullopt;
    return InRange(WholeDigits(text, 0, 16, max), min, max);
}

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
    // The prefix is skipped only when a hexadecimal digit follows, so "0x" or "0xg" reads as the
    // leading 0.
    if (prefixed && pos + 2 < text.size() && DigitValue(text[pos + 2], 16) >= 0) pos += 2;
    return ParseDigits(text, pos, 16, negative);
}

int LeadingDecimalOrZero(std::string_view text)
{
    return ParseLeadingDecimal(text).value_or(0);
}

std::optional<std::int64_t> WholeArgumentIn(std::string_view text, std::int64_t min, std::int64_t max)
{
    // size > 2 sends a bare "0x" down the decimal path, where the end check fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? text.substr(2) : text;
    // from_chars accepts a leading minus but not a plus, so a plus is refused here, as is a minus
    // after "0x".
    if (digits.empty() || digits[0] == '+' || (hex && digits[0] == '-')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // An out-of-range value makes from_chars report an error instead of wrapping; the end check
    // refuses trailing characters and blanks.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<SignedMagnitude> WholeNumber64(std::string_view text)
{
    text = Trimmed(text);
    SignedMagnitude number;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        number.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a second sign; only digits may follow.
    if (text.empty() || DigitValue(text[0], base) < 0) return std::nullopt;
    // Parsing into the unsigned magnitude fails past 2^64 - 1. The sign stays separate, so "-0"
    // gives negative true with magnitude 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

}  // namespace orvane
