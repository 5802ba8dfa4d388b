// The text forms of TypedValue.h, one family at a time. The formatting functions are given a
// byte count that fits the type (TypedValue.cpp checks it); the parsing functions the text as
// typed.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/DataType.h"
#include "protocol/TypedValue.h"

namespace orvane::value_forms {

ValueText TextProblem(ValueProblem problem, std::string reason);
ValueBytes BytesProblem(ValueProblem problem, std::string reason);
// The text quoted for a reason, made safe to show.
std::string Quoted(std::string_view text);
// Space, tab, line breaks, vertical tab and form feed.
bool IsBlank(char c);
// The text without the blanks around it.
std::string_view Trimmed(std::string_view text);

ValueText FormatBoolean(std::span<const std::uint8_t> bytes);
ValueBytes ParseBoolean(std::string_view text);

ValueText FormatInteger(DataType type, std::span<const std::uint8_t> bytes);
ValueBytes ParseInteger(DataType type, std::string_view text);

ValueText FormatReal(DataType type, std::span<const std::uint8_t> bytes);
ValueBytes ParseReal(DataType type, std::string_view text);

// A number of an integer or real type, for comparing with limits.
struct NumberValue {
    std::int64_t whole = 0;     // INTEGERn
    std::uint64_t natural = 0;  // UNSIGNEDn
    double real = 0;            // REALn
};
NumberValue NumberOf(DataType type, std::span<const std::uint8_t> bytes);
// -1, 0 or 1 as a is below, equal to or above b; reals that are not ordered (NaN) compare as 0.
int CompareNumbers(DataType type, const NumberValue& a, const NumberValue& b);

ValueText FormatVisibleString(std::span<const std::uint8_t> bytes);
ValueBytes ParseVisibleString(std::string_view text);

ValueText FormatUnicodeString(std::span<const std::uint8_t> bytes);
ValueBytes ParseUnicodeString(std::string_view text);

ValueText FormatHexBytes(std::span<const std::uint8_t> bytes);
ValueBytes ParseHexBytes(std::string_view text);

ValueText FormatTimeOfDay(std::span<const std::uint8_t> bytes);
ValueBytes ParseTimeOfDay(std::string_view text);
ValueText FormatTimeDifference(std::span<const std::uint8_t> bytes);
ValueBytes ParseTimeDifference(std::string_view text);

}  // namespace orvane::value_forms
