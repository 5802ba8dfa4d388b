/*
 * Checks the text-to-number parsers. The leading parsers read a number at the start of the text,
 * ignore the rest and clamp overflow to the int limits. The Whole parsers accept only text that is
 * one number within a given range and give nothing otherwise. WholeNumber64 keeps the sign apart
 * from a 64-bit magnitude, and WholeArgumentIn allows no blanks and no plus sign.
 */
#include "base/FieldNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {
namespace {

// One row: the text and the value expected, or nullopt where no number may come out.
struct NumberCase {
    std::string text;
    std::optional<int> value;
};

TEST(TextNumbers, LeadingDecimalTakesBlanksSignAndStopsAtFirstNonDigit)
{
    // A hexadecimal prefix is no decimal: "0x1F" reads as 0 and stops at the x.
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
    // Gives 0 where ParseLeadingDecimal would give nothing.
    EXPECT_EQ(LeadingDecimalOrZero("five"), 0);
    EXPECT_EQ(LeadingDecimalOrZero(""), 0);
    EXPECT_EQ(LeadingDecimalOrZero(" -3"), -3);
}

TEST(TextNumbers, LeadingHexWithOrWithoutPrefix)
{
    // The 0x prefix is optional; "0xg" gives 0 rather than nothing, and an overflowing run of
    // digits clamps to INT_MAX.
    const NumberCase cases[] = {
        {"1F", 31}, {"0x1f", 31},       {"0X1F", 31},         {"ff zz", 255},          {" 10", 16},
        {"0xg", 0}, {"", std::nullopt}, {"zz", std::nullopt}, {"7fffffffff", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingHex(c.text), c.value) << '"' << c.text << '"';
}

// The typos met in the windows' fields: each gives exactly the number it shows, or nothing.
TEST(TextNumbers, WholeNumbersAreTheWholeTextOrNothing)
{
    // In 0 to 127, only plain decimal passes, with optional blanks around it and a plus sign;
    // out-of-range values, hex, fractions and trailing letters all give nothing.
    const NumberCase decimal0to127[] = {
        {"5", 5},
        {" 5 ", 5},
        {"+5", 5},
        {"127", 127},
        {"0", 0},
        {"128", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"0abc", std::nullopt},
        {"12abc", std::nullopt},
        {"3x", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"- 5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : decimal0to127)
        EXPECT_EQ(WholeDecimalIn(c.text, 0, 127), c.value) << '"' << c.text << '"';
    EXPECT_EQ(WholeDecimalIn("-5", -10, 10), -5);
    EXPECT_EQ(WholeDecimalIn("-11", -10, 10), std::nullopt);

    // Up to 0xFFFF, with or without 0x: "12345" reads as 0x12345, above the range, and "10l7"
    // contains the letter l, which is no hex digit.
    const NumberCase hex16[] = {
        {"1017", 0x1017},       {"0x1017", 0x1017},      {" 0X1f ", 0x1f},
        {"ffff", 0xFFFF},       {"12345", std::nullopt}, {"10l7", std::nullopt},
        {"-1", std::nullopt},   {"", std::nullopt},      {"0x", std::nullopt},
        {"0x-5", std::nullopt}, {"g", std::nullopt},     {"ffffffffffffffffffff", std::nullopt},
    };
    for (const auto& c : hex16) EXPECT_EQ(WholeHexIn(c.text, 0, 0xFFFF), c.value) << '"' << c.text << '"';
}

TEST(TextNumbers, SixtyFourBitNumbersKeepTheirSignApartAndNeverLoseHighBits)
{
    const struct {
        std::string text;
        std::optional<SignedMagnitude> number;
    } cases[] = {
        {"0", SignedMagnitude{false, 0}},
        {" -128 ", SignedMagnitude{true, 128}},
        {"+7", SignedMagnitude{false, 7}},
        {"-0x80", SignedMagnitude{true, 0x80}},
        {"0XfF", SignedMagnitude{false, 0xFF}},
        {"18446744073709551615", SignedMagnitude{false, UINT64_MAX}},
        {"-18446744073709551615", SignedMagnitude{true, UINT64_MAX}},
        {"0xFFFFFFFFFFFFFFFF", SignedMagnitude{false, UINT64_MAX}},
        {"18446744073709551616", std::nullopt},
        {"0x10000000000000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x-1", std::nullopt},
        {"0x+1", std::nullopt},
        {"- 1", std::nullopt},
        {"12abc", std::nullopt},
        {"1F", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
    };
    // UINT64_MAX is accepted with either sign; one more, in decimal or hex, gives nothing, and a
    // single sign may stand only before the 0x prefix.
    for (const auto& c : cases) EXPECT_EQ(WholeNumber64(c.text), c.number) << '"' << c.text << '"';
}

}  // namespace
}  // namespace orvane

// The command-line tool's arguments: decimal or "0x" hexadecimal, the whole argument, no blanks.
TEST(TextNumbers, ArgumentsAreReadWhole)
{
    // Unlike the field parsers, an argument may carry no blanks and no plus sign, and hex needs
    // its 0x prefix.
    EXPECT_EQ(orvane::WholeArgumentIn("0x1F", 0, 255), 31);
    EXPECT_EQ(orvane::WholeArgumentIn("31", 0, 255), 31);
    EXPECT_EQ(orvane::WholeArgumentIn("-128", -128, 255), -128);
    for (const char* bad : {"", "0x", "+5", "0x-1", "1F", " 5", "5 ", "256", "12abc", "1e3", "0x1G"})
        EXPECT_EQ(orvane::WholeArgumentIn(bad, -1000, 255), std::nullopt) << bad;
}
