/*
 * Table tests for the leading-number parsers. A decimal is read after blanks and one sign, up to
 * the first non-digit, and clamps to INT_MIN or INT_MAX. Hex takes an optional 0x or 0X prefix.
 * Text with no number gives nullopt, or 0 from LeadingDecimalOrZero.
 */
#include "traffic/TextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace orvane {
namespace {

struct NumberCase {
    std::string text;
    std::optional<int> value;
};

TEST(TextNumbers, LeadingDecimalTakesBlanksSignAndStopsAtFirstNonDigit)
{
    // "0x1F" gives 0 because decimal reading stops at the x, and "- 3" fails because a blank
    // between the sign and the digit is not accepted.
    const NumberCase cases[] = {
        {"31", 31},
        {"  7", 7},
        {"-3", -3},
        {"+12", 12},
        {"12ab", 12},
        {"2 seconds", 2},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"- 3", std::nullopt},
        {"0x1F", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextNumbers, LeadingDecimalOrZeroGivesZeroWithoutNumber)
{
    EXPECT_EQ(LeadingDecimalOrZero("five"), 0);
    EXPECT_EQ(LeadingDecimalOrZero(""), 0);
    EXPECT_EQ(LeadingDecimalOrZero(" -3"), -3);
}

TEST(TextNumbers, LeadingHexWithOrWithoutPrefix)
{
    const NumberCase cases[] = {
        {"1F", 31}, {"0x1f", 31},       {"0X1F", 31},         {"ff zz", 255},          {" 10", 16},
        {"0xg", 0}, {"", std::nullopt}, {"zz", std::nullopt}, {"7fffffffff", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingHex(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace orvane
