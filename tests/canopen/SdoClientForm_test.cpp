#include "canopen/SdoClientForm.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

TEST(FormFields, NumberRules)
{
    struct Row {
        const char* text;
        int decimal;
        int hex;
    };
    for (const Row& r : {Row{"", 0, 0}, Row{"abc", 0, 0xabc}, Row{"12abc", 12, 0x12abc}, Row{" -1", -1, -1},
                         Row{"+7", 7, 7}, Row{"0x1F", 0, 31}, Row{"0X1f", 0, 31}, Row{"0x", 0, 0},
                         Row{"1ff", 1, 0x1ff}, Row{"xyz", 0, 0}, Row{"99999999999", 2147483647, 2147483647},
                         // only the first 19 characters count
                         Row{"0000000000000000001", 1, 1}, Row{"00000000000000000001", 0, 0}}) {
        EXPECT_EQ(FieldDecimal(r.text), r.decimal) << r.text;
        EXPECT_EQ(FieldHex(r.text), r.hex) << r.text;
    }
    EXPECT_EQ(FieldHexByte("1ff"), 0xFF);
    EXPECT_EQ(FieldHexByte("-1"), 0xFF);
    EXPECT_FALSE(LeadingFieldDecimal("-").has_value());
}

TEST(FormFields, NodeCheck)
{
    const FormMessage missing{"Error", "A node ID must be given"};
    const FormMessage invalid{"Error", "Node ID given is invalid"};
    struct Row {
        const char* text;
        std::variant<int, FormMessage> result;
    };
    for (const Row& r : {Row{"", missing}, Row{"128", invalid}, Row{"-1", invalid}, Row{"12abc", 12},
                         Row{"0", 0}, Row{"127", 127}, Row{"abc", 0}, Row{" 5", 5}}) {
        EXPECT_EQ(CheckNodeField(r.text), r.result) << r.text;
    }
    EXPECT_EQ(InitialNodeText(5), "5");
    EXPECT_EQ(InitialNodeText(0), "0");
    EXPECT_EQ(InitialNodeText(-1), "");
    EXPECT_EQ(InitialNodeText(128), "");
}

TEST(SdoClientForm, WriteRequests)
{
    struct Row {
        const char* name;
        SdoClientFields fields;
        SdoWriteRequest request;
    };
    const Row rows[] = {
        {"heartbeat",
         {"5", "1017", "0", {"e8", "03", "", ""}, 2, true},
         {{5, 0x1017, 0}, {0xE8, 0x03, 0, 0}, 2, true}},
        {"unsigned",
         {"5", "0x1017", "0", {"e8", "03", "", ""}, 2, false},
         {{5, 0x1017, 0}, {0xE8, 0x03, 0, 0}, 2, false}},
        {"low 8 bits",
         {"6", "2100", "1", {"1ff", "", "", ""}, 1, true},
         {{6, 0x2100, 1}, {0xFF, 0, 0, 0}, 1, true}},
        // bytes beyond the size are 0 even when the fields hold text
        {"beyond size",
         {"6", "2100", "1", {"01", "02", "03", "04"}, 1, true},
         {{6, 0x2100, 1}, {1, 0, 0, 0}, 1, true}},
        {"32-bit",
         {"0", "6200", "x", {"01", "02", "03", "04"}, 4, true},
         {{0, 0x6200, 0}, {1, 2, 3, 4}, 4, true}},
        {"long index",
         {"1", "12345", "1ff", {"", "", "", ""}, 1, true},
         {{1, 0x12345, 0x1ff}, {0, 0, 0, 0}, 1, true}},
    };
    for (const Row& r : rows) {
        const auto request = SdoClientForm::Write(r.fields);
        ASSERT_TRUE(std::holds_alternative<SdoWriteRequest>(request)) << r.name;
        EXPECT_EQ(std::get<SdoWriteRequest>(request), r.request) << r.name;
    }
    const SdoClientFields noNode{"", "1017", "0", {"e8", "03", "", ""}, 2, true};
    EXPECT_EQ(SdoClientForm::Write(noNode),
              (std::variant<SdoWriteRequest, FormMessage>(FormMessage{"Error", "A node ID must be given"})));
}

TEST(SdoClientForm, ReadAnswerSetsSizeAndFields)
{
    const std::array<std::uint8_t, 8> answer{0x4F, 0x00, 0x21, 0x01, 0xAB, 0x0C, 0x7F, 0x00};
    struct Row {
        int size;
        SdoReadView view;
    };
    for (const Row& r : {Row{1, {1, {"ab", "", "", ""}}}, Row{2, {2, {"ab", "0c", "", ""}}},
                         Row{3, {4, {"ab", "0c", "7f", "00"}}}, Row{4, {4, {"ab", "0c", "7f", "00"}}}}) {
        EXPECT_EQ(SdoClientForm::ReadAnswer(r.size, answer), r.view) << r.size;
    }
    for (int size : {1, 2, 4}) EXPECT_EQ(SdoClientForm::EnabledDataFields(size), size);
}

TEST(SdoClientForm, MessagesPrintIndexAndSubIndexAsRead)
{
    EXPECT_EQ(SdoClientForm::ReadFailed({5, 0x1017, 0}),
              (FormMessage{"Error", "Read of SDO 0x1017, 0 failed"}));
    EXPECT_EQ(SdoClientForm::WriteResult({5, 0x1017, 0}, true),
              (FormMessage{"Success", "Writing SDO 0x1017, 0 successful"}));
    EXPECT_EQ(SdoClientForm::WriteResult({5, 0x12345, 0x1ff}, false),
              (FormMessage{"Error", "Writing SDO 0x12345, 1ff failed"}));
    EXPECT_EQ(SdoClientForm::ReadFailed({5, 0x20, 0x1a}),
              (FormMessage{"Error", "Read of SDO 0x0020, 1a failed"}));
}

}  // namespace
}  // namespace orvane
