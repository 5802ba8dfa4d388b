// What the "SDO Client" window reads from its fields and shows after a transaction, without the
// toolkit. Also holds the field rules that the "Write PDO" window shares: the node check and the
// conversion of decimal and hexadecimal field texts.
//
// Field rules (at most the first 19 characters of a field count):
// - decimal: the leading integer as the C library reads it (blanks and one sign accepted, stops at
//   the first non-digit, no number gives 0): "12abc" -> 12, " -1" -> -1, "abc" -> 0;
// - hexadecimal: the same with hexadecimal digits and an optional "0x": "1017" -> 0x1017,
//   "0x1f" -> 31, "1ff" -> 0x1ff (a byte field keeps the low 8 bits: 0xff);
// - values beyond the int range are clamped to it.
// Node check: an empty field gives "A node ID must be given", a number outside 0..127 gives
// "Node ID given is invalid", both in an "Error" box.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {

inline constexpr std::size_t kFormFieldChars = 19;
// The byte fields take two hexadecimal digits as typed; longer texts keep their low 8 bits.
inline constexpr int kByteFieldDigits = 2;

// The text of one box with an OK button.
struct FormMessage {
    std::string caption;
    std::string text;
    bool operator==(const FormMessage&) const = default;
};

// Shared field rules.
std::optional<int> LeadingFieldDecimal(std::string_view text);
std::optional<int> LeadingFieldHex(std::string_view text);
int FieldDecimal(std::string_view text);
int FieldHex(std::string_view text);
std::uint8_t FieldHexByte(std::string_view text);
// The node ID, or the box that refuses the field.
std::variant<int, FormMessage> CheckNodeField(std::string_view text);
// The port window's node ID as the node field's opening text: empty outside 0..127.
std::string InitialNodeText(int portNodeId);

// The fields of the window as typed. size is the "Data Size" choice: 1, 2 or 4.
struct SdoClientFields {
    std::string node;
    std::string index;
    std::string subIndex;
    std::array<std::string, 4> data;
    int size = 1;
    bool isSigned = true;
};

// Node, index and sub-index as read (the messages print them in full; the frame takes the low
// 16 and 8 bits).
struct SdoTarget {
    int nodeId = 0;
    int index = 0;
    int subIndex = 0;
    bool operator==(const SdoTarget&) const = default;
};

struct SdoWriteRequest {
    SdoTarget target;
    std::array<std::uint8_t, 4> data{};
    int size = 1;
    bool indicateSize = true;
    bool operator==(const SdoWriteRequest&) const = default;
};

// What a successful read shows: the size choice and the four field texts ("" for the fields the
// size disables).
struct SdoReadView {
    int size = 1;
    std::array<std::string, 4> data;
    bool operator==(const SdoReadView&) const = default;
};

class SdoClientForm {
public:
    // Number of data fields enabled by a size choice (1, 2 or 4): 1, 2 or 4.
    static int EnabledDataFields(int size);
    // Node check, then index and sub-index.
    static std::variant<SdoTarget, FormMessage> Target(const SdoClientFields& fields);
    // As Target, with the data bytes below the size (bytes beyond it are 0) and the size flag:
    // "Signed" indicates the size, "Unsigned" does not.
    static std::variant<SdoWriteRequest, FormMessage> Write(const SdoClientFields& fields);
    // The view of a read answer: size 1 and 2 as they are, any other size counts as 4; field i
    // shows answer byte 4 + i.
    static SdoReadView ReadAnswer(int size, const std::array<std::uint8_t, 8>& answer);
    static FormMessage ReadFailed(const SdoTarget& target);
    static FormMessage WriteResult(const SdoTarget& target, bool succeeded);
};

}  // namespace orvane
