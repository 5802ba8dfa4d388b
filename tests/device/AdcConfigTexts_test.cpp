// The texts of the configuration window that come from rules: the list entries and the codes they
// stand for, the firmware version and its branches, the hexadecimal node caption.
#include <gtest/gtest.h>

#include "device/AdcConfigLists.h"
#include "device/FirmwareVersion.h"
#include "device/NodeHexCaption.h"
#include "protocol/SdoProtocol.h"

namespace orvane {
namespace {

// Every coded entry names its own position, so the list position is the node's code.
TEST(AdcConfigLists, PositionIsTheCodeAndCodesBeyondTheListSelectNothing)
{
    struct Row {
        AdcList list;
        std::size_t entries;
        std::string first;
        std::string last;
    };
    // Channels has 65 bare entries, 0 through 64. Every other list ends each entry with " (code)".
    for (const Row& r :
         {Row{AdcList::Rate, 8, "15.0Hz (0)", "7.51Hz (7)"}, Row{AdcList::Range, 6, "100mV (0)", "2.5V (5)"},
          Row{AdcList::Channels, 65, "0", "64"}, Row{AdcList::Mode, 2, "Bipolar (0)", "Unipolar (1)"}}) {
        const std::vector<std::string> entries = AdcListEntries(r.list);
        ASSERT_EQ(entries.size(), r.entries) << AdcListLabel(r.list);
        EXPECT_EQ(entries.front(), r.first);
        EXPECT_EQ(entries.back(), r.last);
        for (std::size_t code = 0; code < entries.size(); ++code) {
            // The suffix an entry must end with, so that position and code agree.
            const std::string own =
                r.list == AdcList::Channels ? std::to_string(code) : " (" + std::to_string(code) + ")";
            EXPECT_TRUE(entries[code].ends_with(own)) << entries[code];
            EXPECT_EQ(AdcListPosition(r.list, static_cast<std::uint32_t>(code)), static_cast<int>(code));
        }
        // A code equal to the entry count, and 0xFF, both fall outside every list and select
        // nothing.
        EXPECT_EQ(AdcListPosition(r.list, static_cast<std::uint32_t>(r.entries)), std::nullopt);
        EXPECT_EQ(AdcListPosition(r.list, 0xFF), std::nullopt);
    }
    EXPECT_EQ(AdcListEntries(AdcList::Rate)[4], "101.1Hz (4)");
    EXPECT_EQ(AdcListEntries(AdcList::Range)[3], "1V (3)");
}

// An upload answer whose bytes 1-2 hold index 0x100A little-endian, byte 3 subindex 0, and bytes
// 4-7 the four characters.
std::array<std::uint8_t, 8> UploadAnswer(const char (&text)[5])
{
    return {0x43,
            0x0A,
            0x10,
            0x00,
            static_cast<std::uint8_t>(text[0]),
            static_cast<std::uint8_t>(text[1]),
            static_cast<std::uint8_t>(text[2]),
            static_cast<std::uint8_t>(text[3])};
}

TEST(FirmwareVersion, NumberFromTheThirdAndFourthCharacterDecidesWhatIsRead)
{
    struct Row {
        std::array<std::uint8_t, 8> answer;
        std::string text;
        int number;
        bool build;
        bool serial;
    };
    // The number comes from characters three and four: "V142" gives 42, "V1 4" gives 4, "V14x"
    // gives 4, "V1ab" gives 0, and "V1-9" gives -9. Build digits start at 42 (41 has none) and the
    // serial number at 37 (36 has none).
    const Row rows[] = {
        {UploadAnswer("V142"), "V142", 42, true, true},
        {UploadAnswer("V199"), "V199", 99, true, true},
        {UploadAnswer("V141"), "V141", 41, false, true},
        {UploadAnswer("V137"), "V137", 37, false, true},
        {UploadAnswer("V136"), "V136", 36, false, false},
        {UploadAnswer("V1 4"), "V1 4", 4, false, false},
        {UploadAnswer("V14x"), "V14x", 4, false, false},
        {UploadAnswer("V1ab"), "V1ab", 0, false, false},
        {UploadAnswer("V1-9"), "V1-9", -9, false, false},
        // A text ends at its first NUL byte.
        {{0x43, 0x0A, 0x10, 0x00, 'V', '4', 0, '9'}, "V4", 0, false, false},
    };
    for (const Row& r : rows) {
        const std::string text = AnswerText(r.answer);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(VersionNumber(text), r.number) << r.text;
        EXPECT_EQ(HoldsBuildDigits(r.number), r.build) << r.text;
        // Store-only groups use the same threshold as build digits, so one expected column serves
        // both.
        EXPECT_EQ(HoldsStoreOnlyGroups(r.number), r.build) << r.text;
        EXPECT_EQ(HoldsSerialNumber(r.number), r.serial) << r.text;
    }
}

TEST(FirmwareVersion, BuildDigitsFollowAHyphen)
{
    // The four answer characters follow the version after a single hyphen.
    EXPECT_EQ(FirmwareWithBuild("V142", UploadAnswer("0123")), "V142-0123");
    EXPECT_EQ(FirmwareWithBuild("V142", UploadAnswer("9870")), "V142-9870");
}

TEST(NodeHexCaption, ShowsExactlyTheNumberTheFieldHolds)
{
    struct Row {
        std::string field;
        std::string caption;
    };
    // A blank field, or a sign alone, captions 0x00. Surrounding spaces are allowed and "007"
    // reads as decimal 7. 200 gives two lowercase hex digits, a negative number gets "-0x", and a
    // number too large gives an empty caption.
    for (const Row& r :
         {Row{"18", "(0x12)"}, Row{"", "(0x00)"}, Row{"  ", "(0x00)"}, Row{"-", "(0x00)"}, Row{"+", "(0x00)"},
          Row{"0", "(0x00)"}, Row{"127", "(0x7f)"}, Row{" 7 ", "(0x07)"}, Row{"+5", "(0x05)"},
          Row{"200", "(0xc8)"}, Row{"-5", "(-0x05)"}, Row{"007", "(0x07)"}, Row{"99999999999", ""}}) {
        EXPECT_EQ(NodeHexCaption(r.field), r.caption) << '"' << r.field << '"';
    }
}

}  // namespace
}  // namespace orvane
