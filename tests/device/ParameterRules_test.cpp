// The parameter windows' rules as tables: what a field holds, what a write does with an item, how
// answers are decoded and kept, and what the boxes say.
#include "device/ParameterRules.h"

#include <gtest/gtest.h>

#include "device/DeltaValuesTable.h"
#include "device/EepromValuesTable.h"
#include "device/ParameterNode.h"
#include "device/ValueCache.h"
#include "device/WindowLimitsTable.h"

namespace orvane {
namespace {

using State = FieldValue::State;

// A value is never sent as some other value: only a whole decimal number inside the item's range.
TEST(ParameterRules, FieldTextIsAValueOnlyWhenWholeAndInRange)
{
    // Each row gives a field's text, the kind of item it is typed into, and the FieldValue
    // ReadField must return; every Invalid row expects 0 as its number, so a refused text such as
    // "12abc" never carries the 12 it starts with.
    struct Row {
        const char* text;
        ItemKind kind;
        FieldValue expected;
    };
    // The rows test each kind at its bound and one past it: 255 and 300 for Unsigned8, 65535 and
    // 65536 for Unsigned16, 1 and 2 for CheckBox, 5000000 and 5000001 for Delta, -5000000 and
    // -5000001 for Limit. Blank or space-only text is Empty rather than Invalid, while hex,
    // fractions and inner spaces are Invalid.
    const Row rows[] = {
        {"", ItemKind::Unsigned8, {State::Empty, 0}},
        {"   ", ItemKind::Unsigned8, {State::Empty, 0}},
        {" 20 ", ItemKind::Unsigned8, {State::Value, 20}},
        {"+7", ItemKind::Unsigned8, {State::Value, 7}},
        {"255", ItemKind::Unsigned8, {State::Value, 255}},
        {"300", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"-1", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"12abc", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"1.5", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"abc", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"0x10", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"1 2", ItemKind::Unsigned8, {State::Invalid, 0}},
        {"65535", ItemKind::Unsigned16, {State::Value, 65535}},
        {"65536", ItemKind::Unsigned16, {State::Invalid, 0}},
        {"1", ItemKind::CheckBox, {State::Value, 1}},
        {"2", ItemKind::CheckBox, {State::Invalid, 0}},
        {"5000000", ItemKind::Delta, {State::Value, 5000000}},
        {"5000001", ItemKind::Delta, {State::Invalid, 0}},
        {"-1", ItemKind::Delta, {State::Invalid, 0}},
        {"-5000000", ItemKind::Limit, {State::Value, -5000000}},
        {"-5000001", ItemKind::Limit, {State::Invalid, 0}},
        {"5000001", ItemKind::Limit, {State::Invalid, 0}},
        {"99999999999", ItemKind::Limit, {State::Invalid, 0}},
    };
    // The streamed text names the failing row, because a loop of EXPECTs otherwise points only at
    // this line.
    for (const Row& r : rows) EXPECT_EQ(ReadField(r.text, r.kind), r.expected) << r.text;
}

// DecideWrite takes an item, the field text and the cached value, and returns a WriteStep: the
// default step (nothing to do), Send with the parsed number, or Refuse with 0.
TEST(ParameterRules, WriteSendsOnlyValidValuesThatDifferFromTheCache)
{
    using Action = WriteStep::Action;
    // The four items cover the kinds the rows need, and only readOnly has its last field true; its
    // row expects no step even for a valid "9" with nothing cached.
    const ParameterItem delta{0x6426, 1, ItemKind::Delta, false};
    const ParameterItem limit{0x6424, 1, ItemKind::Limit, false};
    const ParameterItem readOnly{0x2500, 1, ItemKind::Unsigned8, true};
    const ParameterItem byte{0x2200, 0, ItemKind::Unsigned8, false};
    struct Row {
        const char* what;
        ParameterItem item;
        const char* text;
        std::optional<std::int32_t> cached;
        WriteStep expected;
    };
    // " 100" parses to the cached 100, so nothing is sent. Empty text never sends, even over a
    // known value. "-1" is refused for a Delta but sent for a Limit, and 5000001 is one past the
    // Limit range, so it is refused when typed.
    const Row rows[] = {
        {"never read", delta, "100", std::nullopt, {Action::Send, 100}},
        {"as cached", delta, " 100", 100, {}},
        {"changed", delta, "0", 100, {Action::Send, 0}},
        {"empty", delta, "", 100, {}},
        {"letters", delta, "abc", 100, {Action::Refuse, 0}},
        {"trailing letters", delta, "12abc", std::nullopt, {Action::Refuse, 0}},
        {"-1 where unset", delta, "-1", std::nullopt, {Action::Refuse, 0}},
        {"negative limit where unset", limit, "-1", std::nullopt, {Action::Send, -1}},
        {"unset marker typed", limit, "5000001", std::nullopt, {Action::Refuse, 0}},
        {"read only", readOnly, "9", std::nullopt, {}},
        // Only a field that differs from the cache is checked: what the node gave stays untouched.
        {"read beyond the range, untouched", delta, "6000000", 6000000, {}},
        {"read beyond the range, same number", delta, " +6000000 ", 6000000, {}},
        {"read beyond the range, changed", delta, "6000001", 6000000, {Action::Refuse, 0}},
        {"beyond the range where unset", delta, "6000000", std::nullopt, {Action::Refuse, 0}},
        {"8-bit read in 4 bytes, untouched", byte, "74565", 74565, {}},
        {"8-bit read in 4 bytes, changed back in range", byte, "20", 74565, {Action::Send, 20}},
        {"8-bit read in 4 bytes, letters added", byte, "74565x", 74565, {Action::Refuse, 0}},
    };
    // Streaming r.what makes a failure name its row.
    for (const Row& r : rows) EXPECT_EQ(DecideWrite(r.item, r.text, r.cached), r.expected) << r.what;
}

// Builds a finished SdoResult whose answer frame is the command byte, three zero bytes and then
// the four value bytes. The size comes from SdoUploadSize on that same command, so the command and
// the size always agree.
SdoResult Answer(std::uint8_t command, std::array<std::uint8_t, 4> value)
{
    SdoResult result;
    result.outcome = SdoResult::Outcome::Done;
    result.size = SdoUploadSize(command);
    result.answer = {command, 0, 0, 0, value[0], value[1], value[2], value[3]};
    return result;
}

// Answers as they reach each window's cache; values out of the kept range become unset.
TEST(ParameterRules, AnswersDecodeAndAreKeptPerTable)
{
    // Each row pairs a table with a raw answer and the value the cache should hold after
    // DecodeAnswer and Store, so decoding and the table's keep rule are checked together.
    struct Row {
        const char* what;
        const ParameterTable& table;
        SdoResult answer;
        std::optional<std::int32_t> cached;
    };
    // Value bytes are little-endian: E8 03 gives 1000 for the two-byte EEPROM answer, with the FF
    // bytes beyond the size ignored. Delta answers use all four bytes whatever the size. C0 BD F0
    // FF is -1000000 for a limit. A delta with its top bit set and a limit beyond the range both
    // end up unset.
    const Row rows[] = {
        {"EEPROM: one byte", EepromValuesTable(), Answer(0x4F, {0x2C, 0x01, 0xFF, 0xFF}), 0x2C},
        {"EEPROM: two bytes", EepromValuesTable(), Answer(0x4B, {0xE8, 0x03, 0xFF, 0xFF}), 1000},
        {"EEPROM: four bytes", EepromValuesTable(), Answer(0x43, {0x01, 0x00, 0x01, 0x00}), 0x10001},
        {"EEPROM: no size counts as four", EepromValuesTable(), Answer(0x42, {0x05, 0, 0, 0}), 5},
        {"EEPROM: three bytes give byte 4", EepromValuesTable(), Answer(0x47, {0x05, 0x06, 0x07, 0}), 5},
        {"delta: four bytes whatever the size", DeltaValuesTable(), Answer(0x4F, {0x40, 0x42, 0x0F, 0}),
         1000000},
        {"delta: top bit set", DeltaValuesTable(), Answer(0x43, {0, 0, 0, 0x80}), std::nullopt},
        {"limit: negative", WindowLimitsTable(), Answer(0x43, {0xC0, 0xBD, 0xF0, 0xFF}), -1000000},
        {"limit: beyond the range", WindowLimitsTable(), Answer(0x43, {0x41, 0x4B, 0x4C, 0x00}),
         std::nullopt},
    };
    for (const Row& r : rows) {
        // A one-entry cache built from the table's unset and kept values; a decoded value outside
        // kept reads back as nullopt.
        ValueCache cache(1, r.table.unset, r.table.kept);
        cache.Store(0, DecodeAnswer(r.table, r.answer));
        EXPECT_EQ(cache.Known(0), r.cached) << r.what;
    }
}

// A write that was never attempted gives no box. Otherwise zero failures give the read or write
// Success text and any failures give the matching warning.
TEST(ParameterRules, SummariesFollowTheRun)
{
    const ParameterTable& table = EepromValuesTable();
    struct Row {
        RunReport report;
        std::optional<FormMessage> box;
    };
    const Row rows[] = {
        {{1, RunKind::Read, true, 0},
         FormMessage{"Success", "All  values have been successfully read from the TOVA"}},
        {{1, RunKind::Read, true, 1}, FormMessage{"Warning", std::string(kReadWarning)}},
        {{1, RunKind::Write, false, 0}, std::nullopt},
        {{1, RunKind::Write, true, 0},
         FormMessage{"Success", "All values have successfully been written to the TOVA"}},
        {{1, RunKind::Write, true, 2}, FormMessage{"Warning", std::string(kWriteWarning)}},
    };
    for (const Row& r : rows) EXPECT_EQ(RunSummary(table, r.report), r.box) << r.report.failed;
    // A failed save gives a Failure box whose text is specific to the table, here the delta values
    // one.
    EXPECT_EQ(SaveSummary(DeltaValuesTable(), false), (FormMessage{"Failure", "Delta values save failure"}));
}

// "Set" and the exceed counter refuse what is not a whole number in range, never sending 0 or the
// low bits; an empty set-all field does nothing, an empty exceed counter means 0.
TEST(ParameterRules, SetAllAndExceedCounterFields)
{
    // CheckSetAll returns an empty SetAllCheck for empty text, the refusal built from the message
    // passed in, or the value, so each window shows its own invalid text.
    const FormMessage deltaRefused{"Invalid Value", std::string(kDeltaSetInvalid)};
    EXPECT_EQ(CheckSetAll("", ItemKind::Delta, kDeltaSetInvalid), SetAllCheck{});
    EXPECT_EQ(CheckSetAll("abc", ItemKind::Delta, kDeltaSetInvalid), SetAllCheck{deltaRefused});
    EXPECT_EQ(CheckSetAll("5000001", ItemKind::Delta, kDeltaSetInvalid), SetAllCheck{deltaRefused});
    EXPECT_EQ(CheckSetAll(" 250 ", ItemKind::Delta, kDeltaSetInvalid), SetAllCheck{250});
    EXPECT_EQ(CheckSetAll("-5000000", ItemKind::Limit, kLimitSetInvalid), SetAllCheck{-5000000});

    using Exceed = std::variant<std::uint8_t, FormMessage>;
    // The exceed counter is an 8-bit value, so the refusal names 0 to 255.
    const FormMessage exceedRefused{"Invalid Value", "Value given is invalid\nValid range is from 0 to 255"};
    // Unlike set-all, an empty exceed counter is not skipped but taken as 0.
    EXPECT_EQ(CheckExceedCounter(""), Exceed{std::uint8_t{0}});
    EXPECT_EQ(CheckExceedCounter("255"), Exceed{std::uint8_t{255}});
    for (const char* text : {"300", "12abc", "-1", "1.5"})
        EXPECT_EQ(CheckExceedCounter(text), Exceed{exceedRefused}) << text;
}

// Empty or space-only text gives the empty message. 0 and " 127" pass, while 128, -1 and trailing
// letters get the invalid message.
TEST(ParameterRules, NodeFieldFollowsTheWholeNumberRule)
{
    using Check = std::variant<int, FormMessage>;
    const FormMessage empty{"Empty Node ID", "A node ID must be entered"};
    const FormMessage invalid{"Invalid Node ID", "A valid node ID must be given"};
    struct Row {
        const char* text;
        Check expected;
    };
    for (const Row& r : {Row{"", empty}, Row{" ", empty}, Row{"0", 0}, Row{" 127", 127}, Row{"128", invalid},
                         Row{"-1", invalid}, Row{"12abc", invalid}}) {
        EXPECT_EQ(CheckParameterNode(r.text), r.expected) << r.text;
    }
}

}  // namespace
}  // namespace orvane
