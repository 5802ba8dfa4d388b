// What the "SDO Client" window reads from its fields and shows after a transaction, without the
// toolkit.
//
// Field rules: a field's whole text is one number in the field's base and range, blanks around it
// allowed (see base/FieldNumbers.h), or the field is refused and nothing is sent: "12abc",
// "0x10" in a decimal field, "12345" as a 16-bit index, "-1" or an empty index never become a
// frame. The windows' fields keep at most 19 characters.
// Node check (canopen/FormFields.h): an empty field gives "A node ID must be given", anything but
// a whole number in 0..127 gives "Node ID given is invalid", both in an "Error" box. Index, sub-index and
// data bytes are hexadecimal ("0x" allowed) in 0..0xFFFF, 0..0xFF and 0..0xFF; a refused one gives "Index
// given is invalid", "Sub-index given is invalid" or "Data byte N given is invalid" in an "Invalid Value"
// box.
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

#include "base/FormMessage.h"
#include "canopen/FormFields.h"

namespace orvane {

// The fields of the window as typed. size is the "Data Size" choice: 1, 2 or 4.
struct SdoClientFields {
    std::string node;
    std::string index;
    std::string subIndex;
    std::array<std::string, 4> data;
    int size = 1;
    bool isSigned = true;
};

// Node, index and sub-index as read.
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
    // As Target, with the data bytes below the size (bytes beyond it are 0 and not looked at) and
    // the size flag: "Signed" indicates the size, "Unsigned" does not.
    static std::variant<SdoWriteRequest, FormMessage> Write(const SdoClientFields& fields);
    // The view of a read answer: size 1 and 2 as they are, any other size counts as 4; field i
    // shows answer byte 4 + i.
    static SdoReadView ReadAnswer(int size, const std::array<std::uint8_t, 8>& answer);
    // The failure texts, with the reason on a line of its own when one is given.
    static FormMessage ReadFailed(const SdoTarget& target, const std::string& reason = {});
    static FormMessage WriteResult(const SdoTarget& target, bool succeeded, const std::string& reason = {});
};

}  // namespace orvane
