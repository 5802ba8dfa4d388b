/*
 * Tests TIME_OF_DAY and TIME_DIFFERENCE values, both six bytes built here by TimeBytes.
 * TIME_OF_DAY shows as a calendar date counted in days from 1984-01-01 plus a millisecond clock,
 * and TIME_DIFFERENCE as a day count and a clock. The rows check that each shown text enters back
 * to the same bytes. Other cases check which fields are out of range, which texts are out of form,
 * and that bytes holding a day or more of milliseconds are no value of either type.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/TypedValue.h"
#include "protocol/ValueTesting.h"

namespace orvane {
namespace {

using testing_values::Bytes;
using testing_values::Entered;
using testing_values::Shown;

// Six bytes of a time: milliseconds after midnight, then days.
Bytes TimeBytes(std::uint32_t milliseconds, std::uint16_t days)
{
    // Milliseconds fill bytes 0 to 3 and days bytes 4 and 5, each lowest byte first; each cast
    // keeps only the low eight bits of its shift.
    return {static_cast<std::uint8_t>(milliseconds),
            static_cast<std::uint8_t>(milliseconds >> 8),
            static_cast<std::uint8_t>(milliseconds >> 16),
            static_cast<std::uint8_t>(milliseconds >> 24),
            static_cast<std::uint8_t>(days),
            static_cast<std::uint8_t>(days >> 8)};
}

TEST(TimeOfDayValues, DaysSince1984AndMillisecondsShowAsADateAndTimeAndReadBack)
{
    const struct {
        Bytes bytes;
        std::string text;
    } rows[] = {
        {TimeBytes(0, 0), "1984-01-01 00:00:00.000"},
        {TimeBytes(86'399'999, 0), "1984-01-01 23:59:59.999"},
        {TimeBytes(45'296'789, 59), "1984-02-29 12:34:56.789"},  // 1984 is a leap year
        {TimeBytes(0, 366), "1985-01-01 00:00:00.000"},
        {TimeBytes(1000, 5844), "2000-01-01 00:00:01.000"},
        {TimeBytes(0, 0xFFFF), "2163-06-06 00:00:00.000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Shown(DataType::TimeOfDay, row.bytes), row.text);
        EXPECT_EQ(Entered(DataType::TimeOfDay, row.text), row.bytes) << row.text;
    }
    // Entry trims blanks, and the milliseconds may be left off, meaning zero.
    EXPECT_EQ(Entered(DataType::TimeOfDay, " 2000-01-01 00:00:01 "), TimeBytes(1000, 5844));
}

TEST(TimeOfDayValues, OutOfRangeFieldsAndOtherFormsAreRefused)
{
    const struct {
        std::string text;
        ValueProblem problem;
    } cases[] = {
        {"1983-12-31 23:59:59.999", ValueProblem::kOutOfRange},
        {"2163-06-07 00:00:00.000", ValueProblem::kOutOfRange},
        {"1985-02-29 00:00:00.000", ValueProblem::kOutOfRange},
        {"2000-13-01 00:00:00.000", ValueProblem::kOutOfRange},
        {"2000-00-10 00:00:00.000", ValueProblem::kOutOfRange},
        {"2000-04-31 00:00:00.000", ValueProblem::kOutOfRange},
        {"2000-01-01 24:00:00.000", ValueProblem::kOutOfRange},
        {"2000-01-01 23:60:00.000", ValueProblem::kOutOfRange},
        {"2000-01-01 23:59:60.000", ValueProblem::kOutOfRange},
        {"2000-01-01 1:00:00.000", ValueProblem::kNotInForm},
        {"2000-01-01 01:00:00.5", ValueProblem::kNotInForm},
        {"2000-01-01T01:00:00.000", ValueProblem::kNotInForm},
        {"2000-01-01", ValueProblem::kNotInForm},
        {"2000-01-01 01:00:00.000 x", ValueProblem::kNotInForm},
        {"", ValueProblem::kNotInForm},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseValue(DataType::TimeOfDay, c.text).problem, c.problem) << c.text;
}

TEST(TimeValues, BytesWithTheUnusedBitsSetOrMoreThanADayAreReported)
{
    for (const DataType type : {DataType::TimeOfDay, DataType::TimeDifference}) {
        // A day has 86,400,000 ms, so that value itself is refused; the next two are larger still
        // and set bits from bit 28 upward.
        EXPECT_EQ(FormatValue(type, TimeBytes(86'400'000, 0)).problem, ValueProblem::kNoValueOfType);
        EXPECT_EQ(FormatValue(type, TimeBytes(0x1000'0000, 0)).problem, ValueProblem::kNoValueOfType);
        EXPECT_EQ(FormatValue(type, TimeBytes(0xF000'0001, 0)).problem, ValueProblem::kNoValueOfType);
    }
}

TEST(TimeDifferenceValues, ShownAsDaysAndAClockAndReadBack)
{
    const struct {
        Bytes bytes;
        std::string text;
    } rows[] = {
        {TimeBytes(0, 0), "0 days 00:00:00.000"},
        {TimeBytes(1500, 0), "0 days 00:00:01.500"},
        {TimeBytes(86'399'999, 1), "1 days 23:59:59.999"},
        {TimeBytes(3'723'004, 0xFFFF), "65535 days 01:02:03.004"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Shown(DataType::TimeDifference, row.bytes), row.text);
        EXPECT_EQ(Entered(DataType::TimeDifference, row.text), row.bytes) << row.text;
    }
    const struct {
        std::string text;
        std::optional<Bytes> bytes;
    } entered[] = {
        {"1 day 00:00:00", TimeBytes(0, 1)},
        {"00:00:01.500", TimeBytes(1500, 0)},
        {" 2 days 00:00:00.001 ", TimeBytes(1, 2)},
        {"65536 days 00:00:00.000", std::nullopt},
        {"1234567 days 00:00:00.000", std::nullopt},
        {"0 days 24:00:00.000", std::nullopt},
        {"0 days 00:60:00.000", std::nullopt},
        {"-1 days 00:00:00.000", std::nullopt},
        {"1 days", std::nullopt},
        {"1days 00:00:00", std::nullopt},
        {"1 weeks 00:00:00", std::nullopt},
        {"36:00:00", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : entered) EXPECT_EQ(Entered(DataType::TimeDifference, c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace orvane
