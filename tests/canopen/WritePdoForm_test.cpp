/*
 * Checks how WritePdoForm turns the text fields of the PDO write form into either a frame request
 * or a message-box text. It covers the COB-ID base (picked from the list or typed in), the node
 * ID, the DLC and the data bytes, and how the DLC field reacts while the user types. Frame returns
 * a std::variant of PdoFrameRequest or FormMessage, and the tests compare that variant whole
 * against the expected one.
 */
#include "canopen/WritePdoForm.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Result = std::variant<PdoFrameRequest, FormMessage>;

// Fills all eight byte fields with mixed hex spellings, so each DLC row shows how they parse. For
// example, "0x1f" gives 0x1F and "3" gives 0x03.
WritePdoFields Fields(const char* node, const char* dlc, PdoCobChoice choice, const char* user = "")
{
    WritePdoFields fields;
    fields.node = node;
    fields.dlc = dlc;
    fields.bytes = {"01", "ff", "0x1f", "3", "00", "aa", "bb", "cc"};
    fields.choice = choice;
    fields.userCobId = user;
    return fields;
}

TEST(WritePdoForm, CobIdBases)
{
    struct Row {
        PdoCobChoice choice;
        const char* user;
        int base;
    };
    // A typed COB-ID is read as hex after 0x or 0X and as decimal otherwise, with surrounding
    // spaces allowed. So "181" is 181, not 0x181, and " 0x7ff " is the highest 11-bit value.
    for (const Row& r :
         {Row{PdoCobChoice::Pdo1Tx, "", 0x180}, Row{PdoCobChoice::Pdo2Tx, "", 0x280},
          Row{PdoCobChoice::Pdo3Tx, "", 0x380}, Row{PdoCobChoice::Pdo1Rx, "", 0x200},
          Row{PdoCobChoice::Pdo2Rx, "", 0x300}, Row{PdoCobChoice::UserDefined, "0x181", 0x181},
          Row{PdoCobChoice::UserDefined, "0X2a0", 0x2a0}, Row{PdoCobChoice::UserDefined, "640", 640},
          Row{PdoCobChoice::UserDefined, "181", 181}, Row{PdoCobChoice::UserDefined, " 0x7ff ", 0x7ff}}) {
        const Result result = WritePdoForm::Frame(Fields("1", "0", r.choice, r.user));
        ASSERT_TRUE(std::holds_alternative<PdoFrameRequest>(result)) << r.user;
        EXPECT_EQ(std::get<PdoFrameRequest>(result).cobIdBase, r.base) << r.user;
    }
    // The user-defined base without a whole number, or beyond 11 bits, sends nothing.
    const FormMessage missing{"Invalid Value", "A COB-ID must be given"};
    const FormMessage invalid{"Invalid Value", "COB-ID given is invalid"};
    // Blank text gives the missing message; every other failure gives the invalid one. "0x800" and
    // "2048" are both 2^11, one past 11 bits; "12ab" has trailing text; "0x" has no digits.
    for (const auto& [user, message] :
         {std::pair{"", missing}, std::pair{" ", missing}, std::pair{"0x", invalid},
          std::pair{"abc", invalid}, std::pair{"-1", invalid}, std::pair{"0x800", invalid},
          std::pair{"12ab", invalid}, std::pair{"2048", invalid}}) {
        EXPECT_EQ(WritePdoForm::Frame(Fields("1", "0", PdoCobChoice::UserDefined, user)), Result(message))
            << '"' << user << '"';
    }
}

TEST(WritePdoForm, FrameBytesAndNodeChecks)
{
    struct Row {
        const char* node;
        const char* dlc;
        Result result;
    };
    const FormMessage missing{"Error", "A node ID must be given"};
    const FormMessage invalid{"Error", "Node ID given is invalid"};
    const FormMessage badDlc{"Invalid Value", "DLC given is invalid"};
    // A request holds node, COB-ID base, DLC and bytes; Pdo1Rx gives base 0x200, and only the
    // first DLC bytes are taken. Node IDs are decimal only ("0x10" is refused), 128 is refused,
    // and a DLC above 8 or below 0 is refused.
    const Row rows[] = {
        {"5", "2", PdoFrameRequest{5, 0x200, 2, {0x01, 0xFF}}},
        {"5", "0", PdoFrameRequest{5, 0x200, 0, {}}},
        {"5", "8", PdoFrameRequest{5, 0x200, 8, {0x01, 0xFF, 0x1F, 0x03, 0, 0xAA, 0xBB, 0xCC}}},
        {"5", "12", badDlc},
        {"5", "-2", badDlc},
        {"5", "x", badDlc},
        {"5", "3x", badDlc},
        {"12abc", "3", invalid},
        {"0x10", "3", invalid},
        {"", "2", missing},
        {"128", "2", invalid},
        {"-1", "2", invalid},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(WritePdoForm::Frame(Fields(r.node, r.dlc, PdoCobChoice::Pdo1Rx)), r.result)
            << r.node << " " << r.dlc;
    }
}

TEST(WritePdoForm, AnEmptyByteBelowTheDlcSendsNothing)
{
    WritePdoFields fields = Fields("5", "3", PdoCobChoice::Pdo1Rx);
    // With DLC 3, byte 1 is one of those sent, so an empty text in it or a value above 0xFF
    // refuses the whole frame.
    fields.bytes[1] = "";
    EXPECT_EQ(WritePdoForm::Frame(fields),
              Result(FormMessage{"Invalid Value", "Data byte 1 given is invalid"}));
    fields.bytes[1] = "1ff";
    EXPECT_EQ(WritePdoForm::Frame(fields),
              Result(FormMessage{"Invalid Value", "Data byte 1 given is invalid"}));
}

TEST(WritePdoForm, DlcFieldWhileTyping)
{
    struct Row {
        const char* text;
        std::optional<std::string> held;
        int enabled;
    };
    // HeldDlcText gives the text the field should be reset to when the typed value is out of range
    // (12 becomes 8, -3 becomes 0), or nullopt to leave the field alone. EnabledByteFields gives
    // how many byte fields accept input; text that is not a whole number gives 0.
    for (const Row& r : {Row{"", std::nullopt, 0}, Row{"-", std::nullopt, 0}, Row{"0", std::nullopt, 0},
                         Row{"4", std::nullopt, 4}, Row{"8", std::nullopt, 8}, Row{"12", "8", 8},
                         Row{"9x", std::nullopt, 0}, Row{"-3", "0", 0}, Row{"3ab", std::nullopt, 0}}) {
        EXPECT_EQ(WritePdoForm::HeldDlcText(r.text), r.held) << r.text;
        EXPECT_EQ(WritePdoForm::EnabledByteFields(r.text), r.enabled) << r.text;
    }
}

}  // namespace
}  // namespace orvane
