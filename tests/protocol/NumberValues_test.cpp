/*
 * Tests how ParseValue turns typed text into the little-endian bytes of integer, boolean and real
 * data types, and how Shown and FormatValue turn such bytes back into text. Each entry case goes
 * through ExpectEntered. It checks the reported ValueProblem, then either the bytes or, on
 * failure, that no bytes and a non-empty reason came back. For every integer type under 64 bits
 * the range ends are computed from the type's byte size, while the 64-bit ends are listed by hand.
 * Real cases pair each accepted text with the text its bytes show, so entry and display are tested
 * together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "protocol/DataTypes.h"
#include "protocol/TypedValue.h"
#include "protocol/ValueTesting.h"

namespace orvane {
namespace {

using testing_values::Bytes;
using testing_values::Entered;
using testing_values::Shown;

// One entry case holds the type, the typed text, the expected problem, and the bytes expected when
// that problem is kNone; the bytes stay empty for refused text.
struct EnterCase {
    DataType type;
    std::string text;
    ValueProblem problem;  // kNone: entered as bytes
    Bytes bytes;
};

// The problem from ParseValue is checked first. The byte check applies only to accepted text,
// while refused text must leave the bytes empty and give a reason, so a failure never carries a
// partial value.
void ExpectEntered(const EnterCase& c)
{
    const ValueBytes value = ParseValue(c.type, c.text);
    EXPECT_EQ(value.problem, c.problem) << DataTypeName(c.type) << " \"" << c.text << "\": " << value.reason;
    if (c.problem == ValueProblem::kNone) {
        EXPECT_EQ(value.bytes, c.bytes) << DataTypeName(c.type) << " \"" << c.text << '"';
    } else {
        EXPECT_TRUE(value.bytes.empty());
        EXPECT_FALSE(value.reason.empty());
    }
}

// Short names keep each row of the case tables on one line.
constexpr ValueProblem kOk = ValueProblem::kNone;
constexpr ValueProblem kForm = ValueProblem::kNotInForm;
constexpr ValueProblem kRange = ValueProblem::kOutOfRange;
constexpr ValueProblem kInexact = ValueProblem::kNotExact;

TEST(IntegerValues, EnteredInDecimalOrHexWholeAndInRange)
{
    // Multi-byte values come out lowest byte first: 258 is 0x0102, so it enters as {0x02, 0x01}.
    // Hexadecimal is read as a signed number, not a bit pattern, so -0x80 fits Integer8 while 0x80
    // and 0xFF are 128 and 255 and are out of range. Blanks around the text and a leading plus are
    // accepted, and -0 is zero even for an unsigned type. Text too long for 64 bits is still
    // reported as out of range, not out of form.
    const EnterCase cases[] = {
        {DataType::Integer8, "-128", kOk, {0x80}},
        {DataType::Integer8, "127", kOk, {0x7F}},
        {DataType::Integer8, "-129", kRange, {}},
        {DataType::Integer8, "128", kRange, {}},
        {DataType::Integer8, "0x7F", kOk, {0x7F}},
        {DataType::Integer8, "-0x80", kOk, {0x80}},
        {DataType::Integer8, "0x80", kRange, {}},  // 128, not the pattern of -128
        {DataType::Integer8, "0xFF", kRange, {}},
        {DataType::Unsigned8, "255", kOk, {0xFF}},
        {DataType::Unsigned8, "0xff", kOk, {0xFF}},
        {DataType::Unsigned8, "256", kRange, {}},
        {DataType::Unsigned8, "0x100", kRange, {}},
        {DataType::Unsigned8, "-1", kRange, {}},
        {DataType::Unsigned8, "-0", kOk, {0x00}},
        {DataType::Unsigned16, " 258 ", kOk, {0x02, 0x01}},
        {DataType::Unsigned16, "+258", kOk, {0x02, 0x01}},
        {DataType::Unsigned16, "12abc", kForm, {}},
        {DataType::Unsigned16, "1.5", kForm, {}},
        {DataType::Unsigned16, "1e3", kForm, {}},
        {DataType::Unsigned16, "", kForm, {}},
        {DataType::Unsigned16, "0x", kForm, {}},
        {DataType::Unsigned16, "+-1", kForm, {}},
        {DataType::Unsigned16, "0x-1", kForm, {}},
        {DataType::Unsigned16, "1 2", kForm, {}},
        {DataType::Unsigned16, "0b101", kForm, {}},
        {DataType::Unsigned16, "FF", kForm, {}},  // hexadecimal needs its 0x
        {DataType::Integer24, "-8388608", kOk, {0x00, 0x00, 0x80}},
        {DataType::Integer24, "8388607", kOk, {0xFF, 0xFF, 0x7F}},
        {DataType::Unsigned32, "4294967295", kOk, {0xFF, 0xFF, 0xFF, 0xFF}},
        {DataType::Unsigned32, "4294967296", kRange, {}},  // never its low bits, 0
        {DataType::Unsigned32, "0x123456789", kRange, {}},
        {DataType::Integer32, "-2147483648", kOk, {0x00, 0x00, 0x00, 0x80}},
        {DataType::Integer40, "-1", kOk, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {DataType::Unsigned56, "0x00FFFFFFFFFFFFFF", kOk, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {DataType::Unsigned64, "18446744073709551615", kOk, Bytes(8, 0xFF)},
        {DataType::Unsigned64, "0xFFFFFFFFFFFFFFFF", kOk, Bytes(8, 0xFF)},
        {DataType::Unsigned64, "18446744073709551616", kRange, {}},
        {DataType::Unsigned64, "0x10000000000000000", kRange, {}},
        {DataType::Unsigned64, "99999999999999999999999", kRange, {}},
        {DataType::Integer64, "-9223372036854775808", kOk, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {DataType::Integer64, "9223372036854775807", kOk, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {DataType::Integer64, "9223372036854775808", kRange, {}},
        {DataType::Integer64, "-9223372036854775809", kRange, {}},
        {DataType::Integer64, "-0x8000000000000000", kOk, {0, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const auto& c : cases) ExpectEntered(c);
}

// Both ends of every integer type below 64 bits, and one beyond each.
TEST(IntegerValues, EveryTypeTakesBothEndsOfItsRangeAndRefusesOneBeyond)
{
    // Size 8 is skipped because, for 64 bits, the shift by 64 and the values min - 1 and max + 1
    // would overflow std::int64_t; those ends are listed in the table above.
    for (const DataType type : AllDataTypes()) {
        if (!IsIntegerType(type) || DataTypeSize(type) == 8) continue;
        const unsigned bits = static_cast<unsigned>(DataTypeSize(type) * 8);
        const bool isSigned = IsSignedIntegerType(type);
        // For a signed 24-bit type, bits is 24, so min is -(1 << 23) = -8388608 and max is
        // 8388607; an unsigned 40-bit type gives 0 and (1 << 40) - 1 = 1099511627775.
        const std::int64_t min = isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
        const std::int64_t max =
            isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
        // Each end must enter as exactly the type's byte count and show again as the same decimal
        // text, so entry and display round-trip at the limits.
        for (const std::int64_t end : {min, max}) {
            const std::string text = std::to_string(end);
            const std::optional<Bytes> bytes = Entered(type, text);
            // ASSERT ends the test at the first refused end, since the lines below dereference the
            // optional.
            ASSERT_TRUE(bytes) << DataTypeName(type) << ' ' << text;
            EXPECT_EQ(bytes->size(), DataTypeSize(type));
            EXPECT_EQ(Shown(type, *bytes), text);
        }
        // One step past each end must be out of range; for an unsigned type, min - 1 is -1.
        for (const std::int64_t beyond : {min - 1, max + 1}) {
            EXPECT_EQ(ParseValue(type, std::to_string(beyond)).problem, kRange)
                << DataTypeName(type) << ' ' << beyond;
        }
    }
}

// The same bytes show differently by type: {0x80} is -128 as Integer8 and 128 as Unsigned8, so the
// top bit counts as a sign only for signed types.
TEST(IntegerValues, ShownInDecimalWithTheSignOfTheirType)
{
    const struct {
        DataType type;
        Bytes bytes;
        std::string text;
    } cases[] = {
        {DataType::Integer8, {0x80}, "-128"},
        {DataType::Unsigned8, {0x80}, "128"},
        {DataType::Integer16, {0xFE, 0xFF}, "-2"},
        {DataType::Integer24, {0x00, 0x00, 0x80}, "-8388608"},
        {DataType::Unsigned24, {0x00, 0x00, 0x80}, "8388608"},
        {DataType::Integer40, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "549755813887"},
        {DataType::Integer48, Bytes(6, 0xFF), "-1"},
        {DataType::Unsigned48, Bytes(6, 0xFF), "281474976710655"},
        {DataType::Integer64, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-9223372036854775808"},
        {DataType::Unsigned64, Bytes(8, 0xFF), "18446744073709551615"},
        {DataType::Unsigned32, {0x78, 0x56, 0x34, 0x12}, "305419896"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.type, c.bytes), c.text) << DataTypeName(c.type);
}

// Every fixed-size type must refuse a byte count other than its own with kWrongSize, leave the
// text empty, and name the count it got in the reason; zero bytes for Integer32 is one such count.
TEST(FixedSizeValues, AnotherByteCountIsReportedNotGuessed)
{
    const struct {
        DataType type;
        std::size_t count;
    } cases[] = {
        {DataType::Unsigned16, 3}, {DataType::Unsigned16, 1}, {DataType::Integer32, 0},
        {DataType::Boolean, 2},    {DataType::Real32, 8},     {DataType::Real64, 4},
        {DataType::TimeOfDay, 4},  {DataType::Unsigned24, 4},
    };
    for (const auto& c : cases) {
        const ValueText text = FormatValue(c.type, Bytes(c.count, 0));
        EXPECT_EQ(text.problem, ValueProblem::kWrongSize) << DataTypeName(c.type) << ' ' << c.count;
        EXPECT_TRUE(text.text.empty());
        EXPECT_NE(text.reason.find(std::to_string(c.count)), std::string::npos) << text.reason;
    }
}

// Entry ignores case and surrounding blanks and takes 1 and 0, but not other numbers, hex or
// words. Display is always upper case, and a stored byte of 2 is reported as no Boolean value
// instead of being shown as TRUE.
TEST(BooleanValues, ShownTrueOrFalseAndEnteredInAnyCaseOrAsOneAndZero)
{
    const EnterCase cases[] = {
        {DataType::Boolean, "TRUE", kOk, {1}},   {DataType::Boolean, "true", kOk, {1}},
        {DataType::Boolean, "False", kOk, {0}},  {DataType::Boolean, " 1 ", kOk, {1}},
        {DataType::Boolean, "0", kOk, {0}},      {DataType::Boolean, "2", kForm, {}},
        {DataType::Boolean, "yes", kForm, {}},   {DataType::Boolean, "", kForm, {}},
        {DataType::Boolean, "TRUEX", kForm, {}}, {DataType::Boolean, "0x1", kForm, {}},
    };
    for (const auto& c : cases) ExpectEntered(c);
    EXPECT_EQ(Shown(DataType::Boolean, {0}), "FALSE");
    EXPECT_EQ(Shown(DataType::Boolean, {1}), "TRUE");
    EXPECT_EQ(FormatValue(DataType::Boolean, Bytes{2}).problem, ValueProblem::kNoValueOfType);
}

TEST(RealValues, EnteredOnlyWhenTheTypeHoldsExactlyTheNumberTyped)
{
    // The cases show that exact means the typed number equals the shortest text that reads back to
    // the stored value. So 0.1 passes, while 0.1000000001, which lands on the same REAL32, is
    // kNotExact. 16777217 is 2^24 + 1, which REAL32 cannot hold. Too large is kOutOfRange, but too
    // small to hold, like 1e-46, is kNotExact, and huge exponents are judged without failing the
    // parse.
    const struct {
        DataType type;
        std::string text;
        ValueProblem problem;
        std::string shown;  // the text the entered value shows
    } cases[] = {
        {DataType::Real32, "0.1", kOk, "0.1"},
        {DataType::Real32, "0.10", kOk, "0.1"},
        {DataType::Real32, " 2.5 ", kOk, "2.5"},
        {DataType::Real32, "+1.5e3", kOk, "1500"},
        {DataType::Real32, ".5", kOk, "0.5"},
        {DataType::Real32, "5.", kOk, "5"},
        {DataType::Real32, "-0", kOk, "-0"},
        {DataType::Real32, "16777216", kOk, "16777216"},
        {DataType::Real32, "1e20", kOk, "1e+20"},
        {DataType::Real32, "3.4028235e38", kOk, "3.4028235e+38"},
        {DataType::Real32, "1e-45", kOk, "1e-45"},
        {DataType::Real32, "16777217", kInexact, ""},
        {DataType::Real32, "0.1000000001", kInexact, ""},
        {DataType::Real32, "3.14159265358979", kInexact, ""},
        {DataType::Real32, "1e-46", kInexact, ""},
        {DataType::Real32, "1e39", kRange, ""},
        {DataType::Real32, "-1e39", kRange, ""},
        {DataType::Real32, "1e99999999999", kRange, ""},
        {DataType::Real32, "1e-99999999999", kInexact, ""},
        {DataType::Real32, "0e99999999999", kOk, "0"},
        {DataType::Real32, "inf", kForm, ""},
        {DataType::Real32, "-inf", kForm, ""},
        {DataType::Real32, "nan", kForm, ""},
        {DataType::Real32, "infinity", kForm, ""},
        {DataType::Real32, "1,5", kForm, ""},
        {DataType::Real32, "0x1p3", kForm, ""},
        {DataType::Real32, "1e", kForm, ""},
        {DataType::Real32, "1.5f", kForm, ""},
        {DataType::Real32, ".", kForm, ""},
        {DataType::Real32, "", kForm, ""},
        {DataType::Real64, "0.1", kOk, "0.1"},
        {DataType::Real64, "0.30000000000000004", kOk, "0.30000000000000004"},
        {DataType::Real64, "9007199254740992", kOk, "9007199254740992"},
        {DataType::Real64, "5e-324", kOk, "5e-324"},
        {DataType::Real64, "1.7976931348623157e308", kOk, "1.7976931348623157e+308"},
        {DataType::Real64, "9007199254740993", kInexact, ""},
        {DataType::Real64, "0.1000000000000000001", kInexact, ""},
        {DataType::Real64, "1e309", kRange, ""},
        {DataType::Real64, "nan", kForm, ""},
    };
    // Shown is checked only for accepted text; refused rows leave shown empty.
    for (const auto& c : cases) {
        const ValueBytes value = ParseValue(c.type, c.text);
        EXPECT_EQ(value.problem, c.problem)
            << DataTypeName(c.type) << " \"" << c.text << "\": " << value.reason;
        if (value.ok()) {
            EXPECT_EQ(Shown(c.type, value.bytes), c.shown) << c.text;
        }
    }
}

TEST(RealValues, ShownAsTheShortestTextThatReadsBack)
{
    // Stored infinity and NaN show as inf and nan even though entry refuses those texts.
    EXPECT_EQ(Shown(DataType::Real32, {0xCD, 0xCC, 0xCC, 0x3D}), "0.1");
    EXPECT_EQ(Shown(DataType::Real32, {0x00, 0x00, 0x80, 0x7F}), "inf");
    EXPECT_EQ(Shown(DataType::Real32, {0x00, 0x00, 0xC0, 0x7F}), "nan");
    EXPECT_EQ(Shown(DataType::Real64, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}), "0.1");
    // The REAL32 nearest 0.1 is another number as a REAL64.
    EXPECT_EQ(Shown(DataType::Real64, {0x00, 0x00, 0x00, 0xA0, 0x99, 0x99, 0xB9, 0x3F}),
              "0.10000000149011612");
}

}  // namespace
}  // namespace orvane
