/*
 * Tests the text forms of string types. VISIBLE_STRING shows as printable ASCII with backslash
 * escapes, UNICODE_STRING is UTF-16 on the bus shown as UTF-8, and OCTET_STRING and DOMAIN show as
 * blank-separated hex. Most rows are checked both ways, with Shown from bytes and Entered from
 * text, so every display form must read back to the same bytes. Refused text is checked for
 * kNotInForm, and bytes with no value of the type for their own problems.
 */
#include <gtest/gtest.h>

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

// The text's bytes are taken as they are, so an embedded NUL stays when the string_view is built
// with an explicit length.
Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Each row: the bytes on the bus, the text they show, and that text entered gives the bytes back.
TEST(VisibleStringValues, ControlBackslashAndNonAsciiBytesAreEscapedAndReadBack)
{
    // Only bytes from space to tilde show as themselves. A backslash is doubled, and every other
    // byte, 0x7F and above included, shows as \x with two upper-case hex digits, so no string
    // shows as another.
    const struct {
        Bytes bytes;
        std::string text;
    } rows[] = {
        {BytesOf("TOVA-8 node"), "TOVA-8 node"},
        {{}, ""},
        {BytesOf("a\\b"), "a\\\\b"},
        {BytesOf(std::string_view("abc\0", 4)), "abc\\x00"},
        {BytesOf("line\r\n"), "line\\x0D\\x0A"},
        {{0x7F, 0x80, 0xC3, 0x9C, 0xFF}, "\\x7F\\x80\\xC3\\x9C\\xFF"},
        {BytesOf("\\x41"), "\\\\x41"},  // a text that looks like an escape stays that text
        {BytesOf(" ~"), " ~"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Shown(DataType::VisibleString, row.bytes), row.text);
        EXPECT_EQ(Entered(DataType::VisibleString, row.text), row.bytes) << row.text;
    }
}

TEST(VisibleStringValues, EnteredAsPrintableAsciiWithTheTwoEscapesOnly)
{
    EXPECT_EQ(Entered(DataType::VisibleString, "\\x4a\\x4B"), BytesOf("JK"));
    const std::string refused[] = {
        "tab\there", "\\n", "\\x4", "\\xZZ", "end\\", "\\u0041", "caf\xC3\xA9", std::string("nul\0", 4),
    };
    for (const auto& text : refused) {
        const ValueBytes value = ParseValue(DataType::VisibleString, text);
        EXPECT_EQ(value.problem, ValueProblem::kNotInForm) << text;
        EXPECT_FALSE(value.reason.empty());
    }
}

TEST(UnicodeStringValues, Utf16OnTheBusUtf8InTheTextAndBothWaysExact)
{
    const struct {
        Bytes bytes;
        std::string text;
    } rows[] = {
        {{'A', 0, 'b', 0}, "Ab"},
        {{}, ""},
        {{0xE9, 0x00}, "\xC3\xA9"},                      // é
        {{0xAC, 0x20}, "\xE2\x82\xAC"},                  // €
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},  // U+1F600, a surrogate pair
        {{'\\', 0}, "\\\\"},
        {{0x00, 0x00, 0x0A, 0x00}, "\\u0000\\u000A"},
        {{0x85, 0x00}, "\\u0085"},
        {{0xFF, 0xFF}, "\xEF\xBF\xBF"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Shown(DataType::UnicodeString, row.bytes), row.text);
        EXPECT_EQ(Entered(DataType::UnicodeString, row.text), row.bytes) << row.text;
    }
    EXPECT_EQ(Entered(DataType::UnicodeString, "\\u20ac"), (Bytes{0xAC, 0x20}));
}

TEST(UnicodeStringValues, OddByteCountsAndLoneSurrogatesAreReported)
{
    // Three bytes cannot form whole UTF-16 units, so this is a size problem, not a bad character.
    EXPECT_EQ(FormatValue(DataType::UnicodeString, Bytes{'A', 0, 'B'}).problem, ValueProblem::kWrongSize);
    const Bytes lone[] = {
        {0x3D, 0xD8},                      // a high surrogate at the end
        {0x3D, 0xD8, 'A', 0},              // a high surrogate before a plain character
        {0x3D, 0xD8, 0x00, 0xE0},          // a high surrogate before a character above the surrogates
        {0x00, 0xDE, 'A', 0},              // a low surrogate alone
        {'A', 0, 0x00, 0xDE, 0x3D, 0xD8},  // in the wrong order
    };
    for (const Bytes& bytes : lone) {
        // Failing bytes are printed in OCTET_STRING form so the message shows them exactly.
        EXPECT_EQ(FormatValue(DataType::UnicodeString, bytes).problem, ValueProblem::kNoValueOfType)
            << Shown(DataType::OctetString, bytes);
    }
}

TEST(UnicodeStringValues, BadUtf8RawControlsAndSurrogateEscapesAreRefused)
{
    const std::string refused[] = {
        "\xC3",     "\xFF",      "\xED\xA0\x80",  // an encoded surrogate
        "\xC0\x80", "tab\there", "\\uD83D",      "\\u12", "\\x41", "end\\",
    };
    for (const auto& text : refused) {
        EXPECT_EQ(ParseValue(DataType::UnicodeString, text).problem, ValueProblem::kNotInForm)
            << Shown(DataType::OctetString, Bytes(text.begin(), text.end()));
    }
}

TEST(OctetStringValues, HexBytesWithOrWithoutBlanksBetweenThem)
{
    // Entry skips blanks before, between and after bytes, tab included. Each byte must still be
    // two hex digits with no blank inside, so an odd digit count, a 0x prefix or a comma is
    // refused.
    for (const DataType type : {DataType::OctetString, DataType::Domain}) {
        EXPECT_EQ(Shown(type, {0x01, 0xA2, 0xFF}), "01 A2 FF");
        EXPECT_EQ(Shown(type, {}), "");
        const struct {
            std::string text;
            std::optional<Bytes> bytes;
        } cases[] = {
            {"01 A2 FF", Bytes{0x01, 0xA2, 0xFF}},
            {"01a2ff", Bytes{0x01, 0xA2, 0xFF}},
            {" 01A2  ff\t", Bytes{0x01, 0xA2, 0xFF}},
            {"", Bytes{}},
            {"  ", Bytes{}},
            {"01 A2 F", std::nullopt},
            {"1A2", std::nullopt},
            {"0 1", std::nullopt},  // a blank inside a byte
            {"0x01", std::nullopt},
            {"01,02", std::nullopt},
            {"GG", std::nullopt},
        };
        for (const auto& c : cases) EXPECT_EQ(Entered(type, c.text), c.bytes) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace orvane
