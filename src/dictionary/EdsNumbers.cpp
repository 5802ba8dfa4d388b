/*
 * Parses and formats the ways description files write numbers. ParseEdsSignedNumber is the general
 * reader: it keeps sign, magnitude and base apart so that a caller can check the range for each
 * type. ParseEdsNumber narrows it to values without a sign, ParseEdsHexDigits reads bare hex
 * digits, and EdsHex writes them.
 */
#include "dictionary/EdsNumbers.h"

#include <cctype>

#include "dictionary/EdsSections.h"

namespace orvane::dictionary {

std::string EdsHex(std::uint64_t value, int digits)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    // The do-while writes at least one digit, so 0 gives "0". Padding never cuts: EdsHex(0x1A, 4)
    // is "001A", and EdsHex(0x12345, 4) is "12345".
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), '0');
    return out;
}

std::optional<std::uint64_t> ParseEdsHexDigits(std::string_view text)
{
    // Sixteen hex digits hold at most 64 bits, so the loop below cannot overflow.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<EdsSignedNumber> ParseEdsSignedNumber(std::string_view text)
{
    text = EdsTrim(text);
    EdsSignedNumber number;
    if (!text.empty() && text.front() == '-') {
        number.negative = true;
        // Blanks after the sign are trimmed too, so "- 5" reads as -5.
        text = EdsTrim(text.substr(1));
    }
    // A bare "0x" fails this length test and then fails the decimal loop on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto value = ParseEdsHexDigits(text.substr(2));
        if (!value) return std::nullopt;
        number.magnitude = *value;
        number.decimal = false;
        return number;
    }
    if (text.empty()) return std::nullopt;
    // A lone "0" counts as decimal, while "010" is octal 8 with decimal set to false.
    const bool octal = text.size() > 1 && text[0] == '0';
    const std::uint64_t base = octal ? 8 : 10;
    number.decimal = !octal;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c >= static_cast<char>('0' + base)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Refuses before value * base + digit could go past 2^64 - 1.
        if (value > (~std::uint64_t{0} - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    number.magnitude = value;
    return number;
}

std::optional<std::uint64_t> ParseEdsNumber(std::string_view text)
{
    const auto number = ParseEdsSignedNumber(text);
    // Any minus sign refuses, even "-0".
    if (!number || number->negative) return std::nullopt;
    return number->magnitude;
}

}  // namespace orvane::dictionary
