/*
 * Checks the pure form logic behind the SDO client dialog, with no port involved. The tests parse
 * each text field on its own: data bytes as whole hex text, the node as decimal text, and index
 * and sub-index as hex. They then check that `SdoClientForm::Write` and `Target` combine those
 * checks into either a request or the first refusal message. Finally they map an 8-byte upload
 * answer back onto the data fields and word the result boxes.
 */
#include "canopen/SdoClientForm.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

// A byte field is read as hexadecimal, so "ff" is 255, and surrounding spaces and a "0x" prefix
// are accepted. Text above 0xFF ("1ff"), a sign, an empty field or a non-hex letter are all
// refused. The refusal names the byte by the number passed in, here 2.
TEST(FormFields, ByteFieldsTakeTheirWholeText)
{
    // Each row pairs a field text with either the parsed byte or the message box expected for it.
    struct Row {
        const char* text;
        std::variant<std::uint8_t, FormMessage> result;
    };
    const FormMessage refused{"Invalid Value", "Data byte 2 given is invalid"};
    for (const Row& r : {Row{"ff", std::uint8_t{0xFF}}, Row{"0", std::uint8_t{0}},
                         Row{" 7 ", std::uint8_t{7}}, Row{"0x1a", std::uint8_t{0x1A}}, Row{"1ff", refused},
                         Row{"-1", refused}, Row{"", refused}, Row{"g", refused}}) {
        EXPECT_EQ(CheckByteField(r.text, 2), r.result) << '"' << r.text << '"';
    }
}

// The node field is decimal only: "0x10" and "1.5" are refused, leading spaces pass, and only 0 to
// 127 is accepted. An empty field gets its own "must be given" message rather than the generic
// invalid one.
TEST(FormFields, NodeCheck)
{
    const FormMessage missing{"Error", "A node ID must be given"};
    const FormMessage invalid{"Error", "Node ID given is invalid"};
    struct Row {
        const char* text;
        std::variant<int, FormMessage> result;
    };
    for (const Row& r :
         {Row{"", missing}, Row{"128", invalid}, Row{"-1", invalid}, Row{"12abc", invalid}, Row{"0", 0},
          Row{"127", 127}, Row{"abc", invalid}, Row{" 5", 5}, Row{"0x10", invalid}, Row{"1.5", invalid}}) {
        EXPECT_EQ(CheckNodeField(r.text), r.result) << r.text;
    }
    // `InitialNodeText` pre-fills the field only for a node in 0 to 127; -1 and 128 leave it
    // empty.
    EXPECT_EQ(InitialNodeText(5), "5");
    EXPECT_EQ(InitialNodeText(0), "0");
    EXPECT_EQ(InitialNodeText(-1), "");
    EXPECT_EQ(InitialNodeText(128), "");
}

// Index and sub-index are read as hex even without a prefix, so "1017" becomes 0x1017, the same as
// "0x1017". Data bytes past the chosen size are sent as 0, whatever text those fields hold. Empty
// data fields beyond the size are not checked.
TEST(SdoClientForm, WriteRequests)
{
    struct Row {
        const char* name;
        SdoClientFields fields;
        SdoWriteRequest request;
    };
    // Each row gives the field set (node, index, sub-index, four data texts, size, indicate flag)
    // and the request it must produce.
    const Row rows[] = {
        {"heartbeat",
         {"5", "1017", "0", {"e8", "03", "", ""}, 2, true},
         {{5, 0x1017, 0}, {0xE8, 0x03, 0, 0}, 2, true}},
        {"unsigned",
         {"5", "0x1017", "0", {"e8", "03", "", ""}, 2, false},
         {{5, 0x1017, 0}, {0xE8, 0x03, 0, 0}, 2, false}},
        // bytes beyond the size are 0 even when the fields hold text
        {"beyond size",
         {"6", "2100", "1", {"01", "02", "03", "04"}, 1, true},
         {{6, 0x2100, 1}, {1, 0, 0, 0}, 1, true}},
        {"32-bit",
         {"0", "6200", "0x0", {"01", "02", "03", "04"}, 4, true},
         {{0, 0x6200, 0}, {1, 2, 3, 4}, 4, true}},
        {"largest index and sub-index",
         {"127", " ffff ", "ff", {"0", "", "", ""}, 1, true},
         {{127, 0xFFFF, 0xFF}, {0, 0, 0, 0}, 1, true}},
    };
    for (const Row& r : rows) {
        const auto request = SdoClientForm::Write(r.fields);
        ASSERT_TRUE(std::holds_alternative<SdoWriteRequest>(request)) << r.name;
        EXPECT_EQ(std::get<SdoWriteRequest>(request), r.request) << r.name;
    }
}

// The typos that once became frames nobody typed: each refuses the write with its box.
TEST(SdoClientForm, TyposSendNothing)
{
    // Both index and sub-index refusals use the "Invalid Value" title, while node refusals use
    // "Error".
    const FormMessage badIndex{"Invalid Value", "Index given is invalid"};
    const FormMessage badSub{"Invalid Value", "Sub-index given is invalid"};
    struct Row {
        const char* what;
        SdoClientFields fields;
        FormMessage message;
    };
    // The data arrays list only two texts, so the last two fields are value-initialised. The
    // "empty data byte" row shows that a field inside the size is still checked and refused by its
    // zero-based number.
    const Row rows[] = {
        {"no node", {"", "1017", "0", {"e8", "03"}, 2, true}, {"Error", "A node ID must be given"}},
        {"hex in the decimal node field",
         {"0x10", "1017", "0", {"e8", "03"}, 2, true},
         {"Error", "Node ID given is invalid"}},
        {"letter inside the index", {"5", "10l7", "0", {"e8", "03"}, 2, true}, badIndex},
        {"index beyond 16 bits", {"5", "12345", "0", {"e8", "03"}, 2, true}, badIndex},
        {"negative index", {"5", "-1", "0", {"e8", "03"}, 2, true}, badIndex},
        {"empty index", {"5", "", "0", {"e8", "03"}, 2, true}, badIndex},
        {"sub-index beyond 8 bits", {"5", "1017", "1ff", {"e8", "03"}, 2, true}, badSub},
        {"empty sub-index", {"5", "1017", " ", {"e8", "03"}, 2, true}, badSub},
        {"empty data byte",
         {"5", "1017", "0", {"e8", ""}, 2, true},
         {"Invalid Value", "Data byte 1 given is invalid"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(SdoClientForm::Write(r.fields), (std::variant<SdoWriteRequest, FormMessage>(r.message)))
            << r.what;
    }
    // `Target` applies the same node, index and sub-index checks that `Write` does, without
    // needing any data fields.
    EXPECT_EQ(SdoClientForm::Target({"5", "10l7", "0", {}, 1, true}),
              (std::variant<SdoTarget, FormMessage>(badIndex)))
        << "a read is refused alike";
}

// Bytes 4 to 7 of the answer frame carry the value and come back as two-digit lowercase hex.
// Fields beyond the size are left empty. A size of 3 is shown as 4, so all four fields are filled.
TEST(SdoClientForm, ReadAnswerSetsSizeAndFields)
{
    // The frame starts with command byte 0x4F and index 0x2100, sub-index 1, little-endian; the
    // value bytes are 0xAB, 0x0C, 0x7F, 0x00.
    const std::array<std::uint8_t, 8> answer{0x4F, 0x00, 0x21, 0x01, 0xAB, 0x0C, 0x7F, 0x00};
    struct Row {
        int size;
        SdoReadView view;
    };
    for (const Row& r : {Row{1, {1, {"ab", "", "", ""}}}, Row{2, {2, {"ab", "0c", "", ""}}},
                         Row{3, {4, {"ab", "0c", "7f", "00"}}}, Row{4, {4, {"ab", "0c", "7f", "00"}}}}) {
        EXPECT_EQ(SdoClientForm::ReadAnswer(r.size, answer), r.view) << r.size;
    }
    // For the sizes 1, 2 and 4, the number of enabled data fields equals the size.
    for (int size : {1, 2, 4}) EXPECT_EQ(SdoClientForm::EnabledDataFields(size), size);
}

// The index is printed as four-digit lowercase hex after "0x", so 0x20 becomes "0x0020". The
// sub-index is printed as bare lowercase hex with no padding, so 0 stays "0" and 0x1a becomes
// "1a".
TEST(SdoClientForm, MessagesPrintIndexAndSubIndexAsRead)
{
    EXPECT_EQ(SdoClientForm::ReadFailed({5, 0x1017, 0}),
              (FormMessage{"Error", "Read of SDO 0x1017, 0 failed"}));
    EXPECT_EQ(SdoClientForm::WriteResult({5, 0x1017, 0}, true),
              (FormMessage{"Success", "Writing SDO 0x1017, 0 successful"}));
    EXPECT_EQ(SdoClientForm::WriteResult({5, 0xffff, 0xff}, false),
              (FormMessage{"Error", "Writing SDO 0xffff, ff failed"}));
    EXPECT_EQ(SdoClientForm::ReadFailed({5, 0x20, 0x1a}),
              (FormMessage{"Error", "Read of SDO 0x0020, 1a failed"}));
}

}  // namespace
}  // namespace orvane
