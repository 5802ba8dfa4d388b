/*
 * Tests value limits. CheckLimits compares entered bytes with a low and a high limit given as text
 * or as bytes. The limits can also go through ParseLimits and then into ParseValue, and that path
 * must reach the same problem, reason and bytes. An empty or blank limit text means no bound on
 * that side. Limits that are no value of the type, or limits on a type that takes none, are
 * kBadLimit with the bound or type named in the reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/DataTypes.h"
#include "protocol/TypedValue.h"
#include "protocol/ValueTesting.h"

namespace orvane {
namespace {

using testing_values::Bytes;

TEST(ValueLimits, AValueOutsideIsRefusedWithTheLimitNamed)
{
    const struct {
        DataType type;
        std::string value;
        std::string low;
        std::string high;
        ValueProblem problem;
        std::string reason;
    } cases[] = {
        {DataType::Integer16, "-5", "0", "100", ValueProblem::kBelowLowLimit, "-5 is below the low limit 0"},
        {DataType::Integer16, "101", "0", "100", ValueProblem::kAboveHighLimit,
         "101 is above the high limit 100"},
        {DataType::Integer16, "0", "0", "100", ValueProblem::kNone, ""},
        {DataType::Integer16, "100", "0", "100", ValueProblem::kNone, ""},
        {DataType::Integer16, "-32768", "", "", ValueProblem::kNone, ""},
        {DataType::Integer16, "-1", "-0x10", "", ValueProblem::kNone, ""},
        // Signed and unsigned compare as their own numbers, not as byte patterns.
        {DataType::Integer8, "-1", "-2", "1", ValueProblem::kNone, ""},
        {DataType::Unsigned8, "255", "0", "0x7F", ValueProblem::kAboveHighLimit,
         "255 is above the high limit 127"},
        {DataType::Unsigned64, "18446744073709551615", "", "9223372036854775808",
         ValueProblem::kAboveHighLimit, "18446744073709551615 is above the high limit 9223372036854775808"},
        {DataType::Integer64, "-9223372036854775808", "-9223372036854775807", "",
         ValueProblem::kBelowLowLimit, "-9223372036854775808 is below the low limit -9223372036854775807"},
        {DataType::Real32, "0.5", "0.1", "0.75", ValueProblem::kNone, ""},
        {DataType::Real32, "-0.5", "0", "", ValueProblem::kBelowLowLimit, "-0.5 is below the low limit 0"},
        {DataType::Real64, "1e300", " ", "1e299", ValueProblem::kAboveHighLimit,
         "1e+300 is above the high limit 1e+299"},
    };
    for (const auto& c : cases) {
        // Each value must first enter without limits, so any problem found after this comes from
        // the limits alone.
        const ValueBytes entered = ParseValue(c.type, c.value);
        ASSERT_TRUE(entered.ok()) << c.value;
        const ValueCheck check = CheckLimits(c.type, entered.bytes, LimitTexts{c.low, c.high});
        EXPECT_EQ(check.problem, c.problem) << DataTypeName(c.type) << ' ' << c.value;
        EXPECT_EQ(check.reason, c.reason);

        // The second path parses the limits once and hands them to ParseValue, which must report
        // as CheckLimits did and return bytes only for a value within the limits.
        const ParsedLimits limits = ParseLimits(c.type, LimitTexts{c.low, c.high});
        ASSERT_TRUE(limits.ok()) << limits.reason;
        const ValueBytes limited = ParseValue(c.type, c.value, limits.limits);
        EXPECT_EQ(limited.problem, c.problem) << c.value;
        EXPECT_EQ(limited.reason, c.reason);
        EXPECT_EQ(limited.ok() ? limited.bytes : Bytes{},
                  c.problem == ValueProblem::kNone ? entered.bytes : Bytes{});
    }
}

TEST(ValueLimits, LimitsThatAreNoValuesOfTheTypeAreReportedAsSuch)
{
    const struct {
        DataType type;
        std::string low;
        std::string high;
        std::string named;
    } cases[] = {
        {DataType::Unsigned8, "-1", "", "low"},        {DataType::Unsigned8, "0", "256", "high"},
        {DataType::Integer16, "abc", "", "low"},       {DataType::Real32, "", "nan", "high"},
        {DataType::Real32, "0.1000000001", "", "low"}, {DataType::VisibleString, "a", "z", "VISIBLE_STRING"},
        {DataType::Boolean, "0", "", "BOOLEAN"},
    };
    for (const auto& c : cases) {
        const ParsedLimits limits = ParseLimits(c.type, LimitTexts{c.low, c.high});
        EXPECT_EQ(limits.problem, ValueProblem::kBadLimit) << c.low << ' ' << c.high;
        EXPECT_NE(limits.reason.find(c.named), std::string::npos) << limits.reason;
    }
    // Limits given as bytes: a NaN bound or a bound of another size is no limit of the type.
    const Bytes nan{0x00, 0x00, 0xC0, 0x7F};
    const Bytes one{0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(CheckLimits(DataType::Real32, one, ValueLimits{nan, std::nullopt}).problem,
              ValueProblem::kBadLimit);
    EXPECT_EQ(CheckLimits(DataType::Unsigned16, Bytes{1, 0}, ValueLimits{std::nullopt, Bytes{1}}).problem,
              ValueProblem::kBadLimit);
    // A NaN value lies within no limits, but needs none.
    EXPECT_EQ(CheckLimits(DataType::Real32, nan, ValueLimits{one, std::nullopt}).problem,
              ValueProblem::kOutOfRange);
    EXPECT_TRUE(CheckLimits(DataType::Real32, nan, ValueLimits{}).ok());
    // A value of a wrong size is reported as such, before any limit.
    EXPECT_EQ(CheckLimits(DataType::Unsigned16, Bytes{1}, LimitTexts{"0", "10"}).problem,
              ValueProblem::kWrongSize);
}

}  // namespace
}  // namespace orvane
