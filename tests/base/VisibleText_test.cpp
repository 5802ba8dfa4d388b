// Outside text on its way to a terminal, the message list or a JSON document: control characters
// and bytes that are not UTF-8 become escapes, everything else stays.
#include <gtest/gtest.h>

#include "base/VisibleText.h"

namespace orvane {
namespace {

TEST(VisibleText, ControlsAndStrayBytesBecomeEscapes)
{
    const struct {
        std::string in;
        std::string out;
    } rows[] = {
        {"port.toml", "port.toml"},
        {"", ""},
        {"Zähler €/𝄞", "Zähler €/𝄞"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},
        {"tab\there\nend\r", "tab\\x09here\\x0Aend\\x0D"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\u009B31m"},  // C1 as UTF-8
        {"csi\x9b"
         "31m",
         "csi\\x9B31m"},  // C1 as a raw 8-bit byte
        {"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},
        {"cut \xe2\x82", "cut \\xE2\\x82"},  // a sequence cut off
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
        {"too high \xf4\x90\x80\x80", "too high \\xF4\\x90\\x80\\x80"},
        {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},
    };
    for (const auto& row : rows) EXPECT_EQ(VisibleText(row.in), row.out) << row.out;
}

TEST(VisibleText, SequenceLengthsFollowUtf8)
{
    EXPECT_EQ(Utf8SequenceLength("a", 0), 1u);
    EXPECT_EQ(Utf8SequenceLength("\xc3\xa4", 0), 2u);
    EXPECT_EQ(Utf8SequenceLength("\xe2\x82\xac", 0), 3u);
    EXPECT_EQ(Utf8SequenceLength("\xf0\x9d\x84\x9e", 0), 4u);
    for (const char* bad :
         {"\x80", "\xbf", "\xc1\x80", "\xe0\x9f\x80", "\xf0\x8f\x80\x80", "\xf5\x80\x80\x80", "\xff", "\xc3"})
        EXPECT_EQ(Utf8SequenceLength(bad, 0), 0u) << static_cast<int>(static_cast<unsigned char>(bad[0]));
    EXPECT_EQ(Utf8SequenceLength("a", 1), 0u);
}

}  // namespace
}  // namespace orvane
