/*
 * Dispatches value formatting and parsing by data type to the per-family forms, and builds the
 * limit checks on top of them. FormatValue and ParseValue first refuse a type with no name, and
 * FormatValue also refuses a wrong byte count for fixed-size types. Integer and real types then go
 * to their families, the rest through a switch, with hex bytes for any other type. ParseLimits
 * turns limit texts into bytes. CheckLimits validates the value and each limit, then compares them
 * numerically through NumberValue.
 */
#include "protocol/TypedValue.h"

#include <utility>

#include "base/VisibleText.h"
#include "protocol/DataTypes.h"
#include "protocol/ValueForms.h"

namespace orvane {

namespace value_forms {

ValueText TextProblem(ValueProblem problem, std::string reason)
{
    return ValueText{{}, problem, std::move(reason)};
}

ValueBytes BytesProblem(ValueProblem problem, std::string reason)
{
    return ValueBytes{{}, problem, std::move(reason)};
}

std::string Quoted(std::string_view text)
{
    return "\"" + VisibleText(text) + "\"";
}

bool IsBlank(char c)
{
    // The six C whitespace characters are tested directly, so the result does not depend on the
    // locale as std::isspace does.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace value_forms

namespace {

using namespace value_forms;

std::string TypeName(DataType type)
{
    return std::string(DataTypeName(type));
}

std::string UnknownTypeReason(DataType type)
{
    // The type has no name, so its numeric value is given instead; e.g. type 200 reads "the data
    // type 200 is unknown".
    return "the data type " + std::to_string(static_cast<unsigned>(type)) + " is unknown";
}

// The bytes of a limit in the entering form, or kBadLimit naming it.
ValueCheck ParseLimit(DataType type, std::string_view name, std::string_view text,
                      std::optional<std::vector<std::uint8_t>>& limit)
{
    // Empty text, or text of only spaces and tabs, means no limit, and the optional is left empty.
    if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
    ValueBytes parsed = ParseValue(type, text);
    if (!parsed.ok()) {
        return ValueCheck{ValueProblem::kBadLimit, "the " + std::string(name) + " limit is not a valid " +
                                                       TypeName(type) + ": " + parsed.reason};
    }
    // The limit is set only on success, so a failed parse leaves it empty.
    limit = std::move(parsed.bytes);
    return {};
}

// The text of a limit for a reason, or the problem with it.
ValueCheck CheckLimitBytes(DataType type, std::string_view name, std::span<const std::uint8_t> limit)
{
    const ValueText text = FormatValue(type, limit);
    if (!text.ok()) {
        return ValueCheck{ValueProblem::kBadLimit, "the " + std::string(name) + " limit is not a valid " +
                                                       TypeName(type) + ": " + text.reason};
    }
    if (IsRealType(type)) {
        const double real = NumberOf(type, limit).real;
        // NaN is the only value not equal to itself. A NaN limit is refused because nothing could
        // be ordered against it.
        if (real != real) {
            return ValueCheck{ValueProblem::kBadLimit, "the " + std::string(name) + " limit is not a number"};
        }
    }
    return {};
}

}  // namespace

ValueText FormatValue(DataType type, std::span<const std::uint8_t> bytes)
{
    if (DataTypeName(type).empty()) return TextProblem(ValueProblem::kUnknownType, UnknownTypeReason(type));
    const std::size_t size = DataTypeSize(type);
    // Size 0 marks types without a fixed size, which take any byte count; e.g. a 2-byte type given
    // 3 bytes reads "… takes 2 bytes, not 3".
    if (size != 0 && bytes.size() != size) {
        return TextProblem(ValueProblem::kWrongSize, TypeName(type) + " takes " + std::to_string(size) +
                                                         (size == 1 ? " byte" : " bytes") + ", not " +
                                                         std::to_string(bytes.size()));
    }
    // The integer and real families are tested before the switch because each covers several
    // types.
    if (IsIntegerType(type)) return FormatInteger(type, bytes);
    if (IsRealType(type)) return FormatReal(type, bytes);
    switch (type) {
        case DataType::Boolean:
            return FormatBoolean(bytes);
        case DataType::VisibleString:
            return FormatVisibleString(bytes);
        case DataType::UnicodeString:
            return FormatUnicodeString(bytes);
        case DataType::TimeOfDay:
            return FormatTimeOfDay(bytes);
        case DataType::TimeDifference:
            return FormatTimeDifference(bytes);
        default:
            return FormatHexBytes(bytes);
    }
}

ValueBytes ParseValue(DataType type, std::string_view text)
{
    if (DataTypeName(type).empty()) return BytesProblem(ValueProblem::kUnknownType, UnknownTypeReason(type));
    if (IsIntegerType(type)) return ParseInteger(type, text);
    if (IsRealType(type)) return ParseReal(type, text);
    switch (type) {
        case DataType::Boolean:
            return ParseBoolean(text);
        case DataType::VisibleString:
            return ParseVisibleString(text);
        case DataType::UnicodeString:
            return ParseUnicodeString(text);
        case DataType::TimeOfDay:
            return ParseTimeOfDay(text);
        case DataType::TimeDifference:
            return ParseTimeDifference(text);
        default:
            return ParseHexBytes(text);
    }
}

ValueBytes ParseValue(DataType type, std::string_view text, const ValueLimits& limits)
{
    // The text is parsed first, so the value's own problem is reported before any limit problem.
    ValueBytes value = ParseValue(type, text);
    if (!value.ok()) return value;
    ValueCheck check = CheckLimits(type, value.bytes, limits);
    if (!check.ok()) return BytesProblem(check.problem, std::move(check.reason));
    return value;
}

ParsedLimits ParseLimits(DataType type, const LimitTexts& texts)
{
    ParsedLimits parsed;
    ValueCheck check = ParseLimit(type, "low", texts.low, parsed.limits.low);
    if (check.ok()) check = ParseLimit(type, "high", texts.high, parsed.limits.high);
    // The high limit is parsed only if the low one parsed. Either limit given for a type that is
    // not a number is kBadLimit.
    if (check.ok() && (parsed.limits.low || parsed.limits.high) && !IsNumberType(type)) {
        check = ValueCheck{ValueProblem::kBadLimit, TypeName(type) + " has no limits"};
    }
    // On failure, no partial limits are returned.
    if (!check.ok()) return ParsedLimits{{}, check.problem, std::move(check.reason)};
    return parsed;
}

ValueCheck CheckLimits(DataType type, std::span<const std::uint8_t> value, const ValueLimits& limits)
{
    // Formatting first makes bad bytes report their own problem even when there are no limits, and
    // it gives the text used in the reasons.
    const ValueText shown = FormatValue(type, value);
    if (!shown.ok()) return ValueCheck{shown.problem, shown.reason};
    if (!limits.low && !limits.high) return {};
    if (!IsNumberType(type)) return ValueCheck{ValueProblem::kBadLimit, TypeName(type) + " has no limits"};
    // Each limit present is checked as a valid, non-NaN value of the type before any comparison.
    for (const auto& [name, limit] : {std::pair{"low", &limits.low}, std::pair{"high", &limits.high}}) {
        if (!*limit) continue;
        ValueCheck check = CheckLimitBytes(type, name, **limit);
        if (!check.ok()) return check;
    }
    const NumberValue number = NumberOf(type, value);
    // CompareNumbers treats NaN as equal to everything, so a NaN value is refused here instead.
    if (IsRealType(type) && number.real != number.real) {
        return ValueCheck{ValueProblem::kOutOfRange, "nan lies outside any limits"};
    }
    // Both limits are inclusive: only a value strictly below low or above high fails. E.g. with a
    // low limit of 10, the value 10 passes and 9 fails.
    if (limits.low && CompareNumbers(type, number, NumberOf(type, *limits.low)) < 0) {
        return ValueCheck{ValueProblem::kBelowLowLimit,
                          shown.text + " is below the low limit " + FormatValue(type, *limits.low).text};
    }
    if (limits.high && CompareNumbers(type, number, NumberOf(type, *limits.high)) > 0) {
        return ValueCheck{ValueProblem::kAboveHighLimit,
                          shown.text + " is above the high limit " + FormatValue(type, *limits.high).text};
    }
    return {};
}

ValueCheck CheckLimits(DataType type, std::span<const std::uint8_t> value, const LimitTexts& texts)
{
    ParsedLimits parsed = ParseLimits(type, texts);
    if (!parsed.ok()) {
        // Even when the limits are bad, a value with bad bytes still reports its own problem
        // first, in the same order as the other overload.
        const ValueText shown = FormatValue(type, value);
        if (!shown.ok()) return ValueCheck{shown.problem, shown.reason};
        return ValueCheck{parsed.problem, std::move(parsed.reason)};
    }
    return CheckLimits(type, value, parsed.limits);
}

}  // namespace orvane
