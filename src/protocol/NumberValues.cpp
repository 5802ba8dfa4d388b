// BOOLEAN, INTEGERn, UNSIGNEDn and REALn values and their texts.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/FieldNumbers.h"
#include "protocol/DataTypes.h"
#include "protocol/ValueForms.h"

namespace orvane::value_forms {

namespace {

// Only `a` is raised to upper case, so `b` must already be upper case: ("true", "TRUE") matches,
// but ("TRUE", "true") does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Walks from the last byte down, shifting left each time, so byte 0 ends up lowest: {0x34, 0x12}
// gives 0x1234, and an empty span gives 0.
std::uint64_t LoadLittleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// Byte i takes bits 8i to 8i+7 of the value, so 0x1234 with size 2 gives {0x34, 0x12}.
std::vector<std::uint8_t> StoreLittleEndian(std::uint64_t value, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// The width comes from the byte count, not from a type.
std::int64_t SignExtended(std::uint64_t raw, std::size_t size)
{
    const unsigned bits = static_cast<unsigned>(size * 8);
    // If the top bit of the width is set, every bit above it is filled with ones: 0xFF with size 1
    // becomes all ones, which is -1. Eight bytes need no filling, and the bits < 64 test avoids a
    // shift by 64.
    if (bits < 64 && (raw >> (bits - 1)) != 0) raw |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(raw);
}

// The largest magnitude of a type: 2^bits - 1 for UNSIGNEDn; 2^(bits-1) - 1 above and 2^(bits-1)
// below zero for INTEGERn.
std::uint64_t LargestMagnitude(DataType type, bool negative)
{
    // UNSIGNED64 is returned as all ones directly, because shifting 1 by 64 is undefined. For
    // INTEGER8, half is 128, so the negative bound is 128 and the positive bound is 127.
    const unsigned bits = static_cast<unsigned>(DataTypeSize(type) * 8);
    if (!IsSignedIntegerType(type)) return bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t half = std::uint64_t{1} << (bits - 1);
    return negative ? half : half - 1;
}

// Whether the text has the form of a whole number (of any size).
bool LooksWhole(std::string_view text)
{
    // Lets a caller tell a number too large for 64 bits apart from text that is no number at all.
    // The size > 2 test leaves a bare "0x" to the decimal digits, where the 'x' fails.
    text = Trimmed(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    std::string_view digits = "0123456789";
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        digits = "0123456789abcdefABCDEF";
    }
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

std::string RangeText(DataType type)
{
    const bool isSigned = IsSignedIntegerType(type);
    // INTEGER16 gives "-32768 .. 32767"; UNSIGNED8 gives "0 .. 255".
    const std::string low = isSigned ? "-" + std::to_string(LargestMagnitude(type, true)) : "0";
    return low + " .. " + std::to_string(LargestMagnitude(type, false));
}

// A decimal number as digits and a power of ten: the value is (-1)^negative * digits * 10^exponent,
// with neither leading nor trailing zeros in digits (zero has no digits), so that two texts of the
// same number give equal decimals.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

// Caps the exponent while it is read, so a long run of exponent digits cannot overflow. Any value
// reaching the cap is reported before from_chars sees it.
constexpr long long kLargestExponent = 100000;

// [sign] digits [. digits] [e|E [sign] digits], with a digit before or after the point.
std::optional<Decimal> ReadDecimal(std::string_view text)
{
    // Worked example: "-012.50e1" reads digits "01250" with exponent -2, then +1 gives -1.
    // Stripping gives "1250", and moving the two trailing zeros gives "125" with exponent 1...
    // then 0 after adjustment, so the value is -125.
    Decimal decimal;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) decimal.negative = text[at++] == '-';
    bool anyDigit = false;
    bool afterPoint = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // A second point ends the digits; since it is no 'e', the text is then rejected.
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            decimal.digits += c;
            if (afterPoint) --decimal.exponent;
        } else {
            break;
        }
    }
    // "" and "." are rejected, while "5." and ".5" are accepted.
    if (!anyDigit) return std::nullopt;
    if (at < text.size()) {
        if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
        // An exponent mark with no digits, such as "1e" or "1e-", is rejected.
        if (at == text.size()) return std::nullopt;
        long long exponent = 0;
        for (; at < text.size(); ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            exponent = std::min(exponent * 10 + (text[at] - '0'), kLargestExponent);
        }
        decimal.exponent += negativeExponent ? -exponent : exponent;
    }
    const std::size_t first = decimal.digits.find_first_not_of('0');
    // Zero keeps its sign, so "-0" and "0" give unequal decimals.
    if (first == std::string::npos) return Decimal{decimal.negative, "", 0};
    decimal.digits.erase(0, first);
    const std::size_t last = decimal.digits.find_last_not_of('0');
    decimal.exponent += static_cast<long long>(decimal.digits.size() - last - 1);
    decimal.digits.erase(last + 1);
    return decimal;
}

template <typename Real>
std::string ShortestText(Real value)
{
    // Without a format argument, to_chars writes the shortest text that reads back to the same
    // value.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Real is float or double, and Bits is the unsigned integer of the same size that the value is
// bit_cast to.
template <typename Real, typename Bits>
ValueBytes ParseRealAs(DataType type, std::string_view text)
{
    const std::string_view number = Trimmed(text);
    const std::optional<Decimal> decimal = ReadDecimal(number);
    if (!decimal) {
        return BytesProblem(ValueProblem::kNotInForm,
                            Quoted(text) + " is not a decimal number (such as 1.5 or -2e-3)");
    }
    if (decimal->exponent >= kLargestExponent) {
        return BytesProblem(ValueProblem::kOutOfRange,
                            Quoted(text) + " is beyond the range of " + std::string(DataTypeName(type)));
    }
    if (decimal->exponent <= -kLargestExponent) {
        return BytesProblem(ValueProblem::kNotExact, Quoted(text) + " is too close to zero for " +
                                                         std::string(DataTypeName(type)) + " to hold");
    }
    // The same number written plainly for from_chars, which takes no "+".
    const std::string plain = (decimal->negative ? "-" : "") +
                              (decimal->digits.empty() ? "0" : decimal->digits) + "e" +
                              std::to_string(decimal->exponent);
    // from_chars reads the normalised form: "1.5" is handed over as "15e-1".
    Real value{};
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Beyond the range: a magnitude of 1 or more that does not fit; below it: too close to zero.
    const bool atLeastOne = static_cast<long long>(decimal->digits.size()) + decimal->exponent > 0;
    if ((error == std::errc::result_out_of_range && atLeastOne) ||
        (error == std::errc() && std::isinf(value))) {
        return BytesProblem(ValueProblem::kOutOfRange,
                            Quoted(text) + " is beyond the range of " + std::string(DataTypeName(type)));
    }
    if (error != std::errc() || end != plain.data() + plain.size()) {
        return BytesProblem(ValueProblem::kNotExact, Quoted(text) + " is too close to zero for " +
                                                         std::string(DataTypeName(type)) + " to hold");
    }
    // Round-trip test: the shortest text of the stored value must read back as the same decimal.
    // For REAL32, "0.1" passes, but "16777217" reads back as 16777216, so it is rejected and the
    // nearest value is named.
    const std::string shown = ShortestText(value);
    if (ReadDecimal(shown) != decimal) {
        return BytesProblem(ValueProblem::kNotExact, Quoted(text) + " cannot be held exactly by " +
                                                         std::string(DataTypeName(type)) +
                                                         "; the nearest is " + shown);
    }
    // The float's bit pattern is stored little-endian in sizeof(Bits) bytes.
    return ValueBytes{StoreLittleEndian(std::bit_cast<Bits>(value), sizeof(Bits)), ValueProblem::kNone, {}};
}

}  // namespace

ValueText FormatBoolean(std::span<const std::uint8_t> bytes)
{
    // Only the first byte is read, so the span must not be empty. A byte above 1, such as 2, is
    // reported as "0x02".
    if (bytes[0] > 1) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", bytes[0]);
        return TextProblem(ValueProblem::kNoValueOfType,
                           std::string("the byte ") + hex + " is no BOOLEAN (0 or 1)");
    }
    return ValueText{bytes[0] == 1 ? "TRUE" : "FALSE", ValueProblem::kNone, {}};
}

ValueBytes ParseBoolean(std::string_view text)
{
    const std::string_view word = Trimmed(text);
    // The word is compared against upper-case literals, so any case of TRUE or FALSE is accepted;
    // "1" and "0" must match exactly. The error message quotes the untrimmed text.
    if (EqualsIgnoringCase(word, "TRUE") || word == "1") return ValueBytes{{1}, ValueProblem::kNone, {}};
    if (EqualsIgnoringCase(word, "FALSE") || word == "0") return ValueBytes{{0}, ValueProblem::kNone, {}};
    return BytesProblem(ValueProblem::kNotInForm, Quoted(text) + " is no BOOLEAN (TRUE, FALSE, 1 or 0)");
}

ValueText FormatInteger(DataType type, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t raw = LoadLittleEndian(bytes);
    // INTEGER8 {0xFF} gives "-1", while UNSIGNED8 with the same byte gives "255".
    if (IsSignedIntegerType(type)) return ValueText{std::to_string(SignExtended(raw, bytes.size())), {}, {}};
    return ValueText{std::to_string(raw), ValueProblem::kNone, {}};
}

ValueBytes ParseInteger(DataType type, std::string_view text)
{
    const std::optional<SignedMagnitude> number = WholeNumber64(text);
    const std::string typeName(DataTypeName(type));
    // Only text that neither parses nor has the form of a whole number is a form error.
    if (!number && !LooksWhole(text)) {
        return BytesProblem(ValueProblem::kNotInForm,
                            Quoted(text) + " is not a whole number (decimal, or hexadecimal with 0x)");
    }
    // A whole number that does not parse has a magnitude beyond 64 bits.
    const bool negative = number && number->negative && number->magnitude != 0;
    // "-129" for INTEGER8 fails because 129 > 128. "-1" for UNSIGNED8 fails because it is
    // negative, even though 1 <= 255. "-0" counts as non-negative, so every type accepts it.
    if (!number || number->magnitude > LargestMagnitude(type, negative) ||
        (negative && !IsSignedIntegerType(type))) {
        return BytesProblem(ValueProblem::kOutOfRange, Quoted(text) + " is beyond the range of " + typeName +
                                                           " (" + RangeText(type) + ")");
    }
    // Two's complement: ~1 + 1 is all ones, and storing only the type's size keeps the low bytes,
    // giving {0xFF} for INTEGER8.
    const std::uint64_t raw = negative ? ~number->magnitude + 1 : number->magnitude;
    return ValueBytes{StoreLittleEndian(raw, DataTypeSize(type)), ValueProblem::kNone, {}};
}

ValueText FormatReal(DataType type, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t raw = LoadLittleEndian(bytes);
    // REAL32 uses the low 32 bits; every other type is read as a double.
    if (type == DataType::Real32) {
        return ValueText{ShortestText(std::bit_cast<float>(static_cast<std::uint32_t>(raw))), {}, {}};
    }
    return ValueText{ShortestText(std::bit_cast<double>(raw)), ValueProblem::kNone, {}};
}

ValueBytes ParseReal(DataType type, std::string_view text)
{
    // Every type other than REAL32 is parsed as REAL64.
    if (type == DataType::Real32) return ParseRealAs<float, std::uint32_t>(type, text);
    return ParseRealAs<double, std::uint64_t>(type, text);
}

NumberValue NumberOf(DataType type, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t raw = LoadLittleEndian(bytes);
    // Only the member for the type's family is set, so CompareNumbers must be given values built
    // by NumberOf for the same type.
    NumberValue number;
    if (type == DataType::Real32) {
        number.real = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
    } else if (type == DataType::Real64) {
        number.real = std::bit_cast<double>(raw);
    } else if (IsSignedIntegerType(type)) {
        number.whole = SignExtended(raw, bytes.size());
    } else {
        number.natural = raw;
    }
    return number;
}

int CompareNumbers(DataType type, const NumberValue& a, const NumberValue& b)
{
    // Yields -1, 0 or 1; for example a = 2, b = 1 gives 1 - 0 = 1. A NaN compares as 0 with
    // everything, because both tests are false.
    if (IsRealType(type)) return (a.real > b.real) - (a.real < b.real);
    if (IsSignedIntegerType(type)) return (a.whole > b.whole) - (a.whole < b.whole);
    return (a.natural > b.natural) - (a.natural < b.natural);
}

}  // namespace orvane::value_forms
