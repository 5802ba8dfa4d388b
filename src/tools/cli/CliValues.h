// Values of object-dictionary entries on the command line: an entry found by its name in a device
// description, its type and limits, and its value between text and the bytes a node sends.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canopen/DictionaryReadout.h"
#include "dictionary/DeviceDescription.h"
#include "protocol/TypedValue.h"
#include "tools/cli/CliRunner.h"

namespace orvane::cli {

// The transfer settings of a run.
inline TransferLimits LimitsOf(const Environment& env)
{
    return {env.maxTransferSize, env.blockThreshold};
}

// "0x1018 sub 2": how the commands name an entry.
std::string EntryLabel(EntryKey key);

// The entry whose ParameterName is name (letter case aside), or why there is none: no entry of
// that name, or several ("... names 0x1800 sub 1, 0x1801 sub 1: give INDEX SUB").
std::variant<EntryKey, std::string> FindEntryByName(const dictionary::DeviceDescription& description,
                                                    std::string_view name);

// The type of an entry's data type code; nothing for a code that is no basic type (a maker's
// structure).
std::optional<DataType> EntryType(const dictionary::Entry& entry);

// The entry's LowLimit and HighLimit as values of its type for the node; a limit that is none
// of the type is left out.
ValueLimits EntryLimits(const dictionary::Entry& entry, DataType type, int nodeId);

// The bytes of a file's value (a DefaultValue or a DCF's ParameterValue) for the node, in the
// entry's type: whole numbers (with $NODEID), reals in decimal, a VISIBLE_STRING byte for byte,
// the other strings, times and DOMAIN as hex digits.
ValueBytes FieldBytes(const dictionary::FieldValue& field, DataType type, int nodeId);

// The text of bytes a node sent: the type's form, or hex bytes without a type.
ValueText ShowBytes(std::optional<DataType> type, std::span<const std::uint8_t> bytes);

}  // namespace orvane::cli
