// The text forms of object dictionary values: one form to show a value in and one to enter it in,
// and the check of a value against its low and high limits. A value's bytes are little-endian, as
// the node sends them. Every form reads back exactly: the text shown for some bytes, entered
// again, gives the same bytes; text entered becomes exactly the value it shows, or nothing.
//
// The forms, by type:
//   BOOLEAN          shown "TRUE" / "FALSE"; entered as those in any case, or as "1" / "0".
//   INTEGERn         shown in decimal ("-128"); entered in decimal with one sign or in hexadecimal
//   UNSIGNEDn        with "0x" ("0x7F", "-0x80"), blanks around allowed; the number must lie in the
//                    type's range (a minus on an UNSIGNEDn is refused unless the number is 0).
//   REAL32, REAL64   shown as the shortest text that reads back to the same value ("0.1", "1e+20",
//                    "-0"); entered as a decimal number with an optional exponent ("1.5", "-2e-3").
//                    A number the type cannot hold exactly is refused: the number entered must be
//                    the number the stored value shows ("0.1" gives the REAL32 that shows "0.1";
//                    "16777217" and "0.1000000001" are refused for REAL32). Infinity and NaN are
//                    shown as "inf", "-inf" and "nan" but cannot be entered.
//   VISIBLE_STRING   the bytes 0x20..0x7E as themselves, except the backslash, shown "\\"; every
//                    other byte as "\xNN" (upper-case hexadecimal). Entered as printable ASCII
//                    with the same two escapes ("\xnn" in either case); any other backslash
//                    sequence and any other character are refused.
//   UNICODE_STRING   UTF-16LE on the bus, UTF-8 text here; the backslash shown "\\", the control
//                    characters U+0000..U+001F, U+007F..U+009F as "\uNNNN". Entered as UTF-8 with
//                    the escapes "\\" and "\uNNNN" (any character but a surrogate). An odd byte
//                    count or a lone surrogate on the bus is reported.
//   OCTET_STRING     hexadecimal bytes "01 A2 FF"; entered with or without blanks between the
//   DOMAIN           bytes ("01A2FF", "01 a2 ff"); an odd number of digits, or a blank inside a
//                    byte, is refused. No bytes is the empty text.
//   TIME_OF_DAY      "YYYY-MM-DD hh:mm:ss.mmm" ("1984-01-01 00:00:00.000" is day 0), entered the
//                    same or without ".mmm"; the date must be a calendar date from 1984-01-01 to
//                    day 65535 (2163-06-06).
//   TIME_DIFFERENCE  "D days hh:mm:ss.mmm" ("0 days 00:00:01.500"), entered the same, "day" also
//                    taken, the ".mmm" and the "D days " part optional; D up to 65535.
// Both times: 6 bytes, milliseconds 0..86399999 in the low 28 bits of the first four, the days in
// the last two; bytes with the upper four bits of the milliseconds set, or with more milliseconds
// than a day has, are reported. Hours, minutes and seconds have two digits, milliseconds three.
// Blanks around the text are allowed for every type but the two strings, whose blanks are theirs.
// A fixed-size type (all but the strings and DOMAIN) given another byte count is reported
// (kWrongSize), never read in part. Problems come with a reason in words, naming the text, the
// type's range or the limit concerned; the caller shows it as it is.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DataType.h"

namespace orvane {

enum class ValueProblem : std::uint8_t {
    kNone,
    kUnknownType,     // the type is no value of DataType
    kWrongSize,       // a fixed-size value with another byte count
    kNoValueOfType,   // bytes of the right count that are no value of the type
    kNotInForm,       // text that is not in the type's form
    kOutOfRange,      // a number or field beyond what the type holds
    kNotExact,        // a real number the type cannot hold exactly
    kBelowLowLimit,   // a value below its low limit
    kAboveHighLimit,  // a value above its high limit
    kBadLimit,        // a limit that is no value of the type, or limits for a type without order
};

// The text of a value, or the problem and its reason.
struct ValueText {
    std::string text;
    ValueProblem problem = ValueProblem::kNone;
    std::string reason;  // empty when ok
    bool ok() const { return problem == ValueProblem::kNone; }
};

// The bytes of a value, or the problem and its reason.
struct ValueBytes {
    std::vector<std::uint8_t> bytes;
    ValueProblem problem = ValueProblem::kNone;
    std::string reason;  // empty when ok
    bool ok() const { return problem == ValueProblem::kNone; }
};

// The limits of an entry, each as the bytes of a value of its type; nothing for no limit.
struct ValueLimits {
    std::optional<std::vector<std::uint8_t>> low;
    std::optional<std::vector<std::uint8_t>> high;
};

// The text of a value as the node sends it.
ValueText FormatValue(DataType type, std::span<const std::uint8_t> bytes);

// The bytes of a value entered as text.
ValueBytes ParseValue(DataType type, std::string_view text);
// As ParseValue, and the value must lie within the limits (both included); see CheckLimits.
ValueBytes ParseValue(DataType type, std::string_view text, const ValueLimits& limits);

// The outcome of a check: kNone, or the problem and its reason.
struct ValueCheck {
    ValueProblem problem = ValueProblem::kNone;
    std::string reason;  // empty when ok
    bool ok() const { return problem == ValueProblem::kNone; }
};

// The limits of an entry given in the entering form; an empty text (or only blanks) is no limit.
struct LimitTexts {
    std::string_view low;
    std::string_view high;
};
// The limits as bytes, or kBadLimit with a reason naming the limit when one is no value of the
// type or when a limit is given for a type that is not a number.
struct ParsedLimits {
    ValueLimits limits;
    ValueProblem problem = ValueProblem::kNone;
    std::string reason;  // empty when ok
    bool ok() const { return problem == ValueProblem::kNone; }
};
ParsedLimits ParseLimits(DataType type, const LimitTexts& texts);

// Whether a value lies within its limits (both included): kNone; kBelowLowLimit or kAboveHighLimit
// with a reason naming the limit ("-5 is below the low limit 0"); kBadLimit for a limit that is no
// value of the type or for limits on a type that is not a number; kOutOfRange for a NaN, which lies
// within no limits; or the value's own problem when its bytes are no value of the type.
ValueCheck CheckLimits(DataType type, std::span<const std::uint8_t> value, const ValueLimits& limits);
// As above, with the limits in the entering form.
ValueCheck CheckLimits(DataType type, std::span<const std::uint8_t> value, const LimitTexts& texts);

}  // namespace orvane
