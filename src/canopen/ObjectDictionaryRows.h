// The table of the "Object Dictionary" window, made from a device description for one node: one
// group per object with a row per sub-object (a VAR object is its own single row), the texts of
// every column, the node's values as they are read or written, the search, the check of an edited
// value and the values a DCF is written from.
//
// Texts of the columns: index "0x1018", sub-index "0x01", the entry's name, the type's standard name
// ("UNSIGNED32", or "0x0020" for a type the program does not know), the access ("ro", "rw", ...),
// the value in its shown form (see protocol/TypedValue.h) or why it could not be read, the default
// with $NODEID resolved for the node, and the limits ("0 .. 0x7F", "0 ..", ".. 100").
//
// A value differs from its default when both are known and their bytes are not the same.
//
// Thread rule: plain data, used on one thread (the window's); the readings a worker returns are
// applied there.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canopen/DictionaryReadout.h"
#include "dictionary/DeviceDescription.h"
#include "protocol/TypedValue.h"

namespace orvane {

enum ObjectDictionaryColumn {
    kOdIndexColumn,
    kOdSubColumn,
    kOdNameColumn,
    kOdTypeColumn,
    kOdAccessColumn,
    kOdValueColumn,
    kOdDefaultColumn,
    kOdLimitsColumn,
    kObjectDictionaryColumns
};

// "Index", "Sub", "Name", "Type", "Access", "Value", "Default", "Limits".
const std::vector<std::string>& ObjectDictionaryHeaders();

struct ObjectDictionaryEntryRow {
    EntryKey key;
    std::string subText;  // "0x01"
    std::string name;
    std::uint16_t dataType = 0;
    std::string typeText;
    std::string accessText;
    bool readable = false;
    bool writable = false;
    std::string defaultText;
    std::optional<std::vector<std::uint8_t>> defaultBytes;  // when the default is a value of the type
    std::string limitsText;
    ValueLimits limits;
    // The node's value as last read or written; valueText shows it, or why it could not be read.
    std::optional<std::vector<std::uint8_t>> value;
    std::string valueText;
    std::string failure;  // why the last read failed (the full reason), empty otherwise

    bool DiffersFromDefault() const { return value && defaultBytes && *value != *defaultBytes; }
};

struct ObjectDictionaryObjectRow {
    std::uint16_t index = 0;
    std::string indexText;  // "0x1018"
    std::string name;
    bool single = false;  // a VAR (or DOMAIN) object: its one entry is the object's row
    std::vector<ObjectDictionaryEntryRow> entries;
};

// The checked value of an edit: the bytes to write, or why not.
struct ObjectDictionaryEdit {
    std::vector<std::uint8_t> bytes;
    std::string reason;  // empty when the value may be written
    bool Ok() const { return reason.empty(); }
};

class ObjectDictionaryRows {
public:
    ObjectDictionaryRows(const dictionary::DeviceDescription& description, int nodeId);

    int NodeId() const { return nodeId_; }
    const std::vector<ObjectDictionaryObjectRow>& Objects() const { return objects_; }
    const ObjectDictionaryEntryRow* Find(EntryKey key) const;
    // The position (object, entry) of a key, when the table has it.
    std::optional<std::pair<std::size_t, std::size_t>> PositionOf(EntryKey key) const;

    // Whether an object is shown for the search text: empty text shows all; an index
    // ("1018", "0x1018", any letter case) shows that object; other text shows the objects whose
    // name or an entry's name contains it, in any letter case.
    bool Matches(std::size_t object, std::string_view search) const;

    // The readable entries among keys (all readable entries when keys is empty), in table order.
    std::vector<EntryKey> Readable(std::span<const EntryKey> keys = {}) const;
    // The data type of an entry (0 when the table has none).
    std::uint16_t DataTypeOf(EntryKey key) const;

    // Applies what a read gave: the value, or the failure (timeout is the client's, for the reason).
    void Apply(std::span<const EntryReading> readings, std::chrono::milliseconds timeout);
    // A value written to the node.
    void SetWritten(EntryKey key, std::vector<std::uint8_t> bytes);

    // Checks an edited value text for writing: the entry must be writable and the text a value of
    // its type within its limits.
    ObjectDictionaryEdit CheckEdit(EntryKey key, std::string_view text) const;

    // The values read from the node, for a DCF: (index, sub-index) -> bytes.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> DcfValues() const;
    // How many entries have a value.
    std::size_t ValueCount() const;

private:
    ObjectDictionaryEntryRow* FindMutable(EntryKey key);

    int nodeId_;
    std::vector<ObjectDictionaryObjectRow> objects_;
    std::map<EntryKey, std::pair<std::size_t, std::size_t>> positions_;
};

// The short text of a failed read for the value column: "0x06020000: object does not exist in the
// object dictionary", "no answer", "cancelled", ...
std::string ReadFailureText(const SdoDataResult& result);

}  // namespace orvane
