/*
 * Converts between device-description entries and the values the commands send and show. Names are
 * matched without regard to letter case over every object that is not a type definition. File
 * values are turned into the bytes of the entry's data type for a given node, and limits reuse
 * that conversion, dropping any limit that does not convert.
 */
#include "tools/cli/CliValues.h"

#include <cctype>
#include <cstdio>

#include "protocol/DataTypes.h"

namespace orvane::cli {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> LimitBytes(const std::optional<dictionary::FieldValue>& field,
                                                    DataType type, int nodeId)
{
    // Limits are kept only for number types, and a missing or unconvertible limit becomes nothing
    // rather than an error.
    if (!field || !IsNumberType(type)) return std::nullopt;
    const ValueBytes bytes = FieldBytes(*field, type, nodeId);
    if (!bytes.ok()) return std::nullopt;
    return bytes.bytes;
}

}  // namespace

std::string EntryLabel(EntryKey key)
{
    char text[24];
    // Index 0x1018 with sub 2 gives "0x1018 sub 2", and the longest form, with sub 255, still fits
    // the 24 bytes.
    std::snprintf(text, sizeof text, "0x%04X sub %u", key.index, static_cast<unsigned>(key.sub));
    return text;
}

std::variant<EntryKey, std::string> FindEntryByName(const dictionary::DeviceDescription& description,
                                                    std::string_view name)
{
    std::vector<EntryKey> found;
    for (const auto& [index, object] : description.objects) {
        // Type definition objects are skipped, so their names never match.
        if (dictionary::DeviceDescription::IsTypeDefinitionIndex(index)) continue;
        for (const auto& [sub, entry] : object.entries) {
            if (SameName(entry.parameterName, name)) found.push_back({index, sub});
        }
        // A VAR is named by its object too.
        if (object.entries.size() == 1 && object.entries.count(0) != 0 &&
            SameName(object.parameterName, name) && (found.empty() || found.back() != EntryKey{index, 0}))
            found.push_back({index, 0});
    }
    // When a VAR's sub 0 already matched by its entry name, its object name does not add it again,
    // so one entry matched by both names counts once.
    if (found.size() == 1) return found.front();
    const std::string quoted = "\"" + std::string(name) + "\"";
    if (found.empty()) return "no entry is named " + quoted;
    std::string list;
    for (std::size_t i = 0; i < found.size() && i < 4; ++i)
        list += (i == 0 ? "" : ", ") + EntryLabel(found[i]);
    if (found.size() > 4) list += ", ...";
    return quoted + " names " + std::to_string(found.size()) + " entries (" + list + "): give INDEX SUB";
}

std::optional<DataType> EntryType(const dictionary::Entry& entry)
{
    return DataTypeFromCode(entry.dataType);
}

ValueLimits EntryLimits(const dictionary::Entry& entry, DataType type, int nodeId)
{
    return {LimitBytes(entry.lowLimit, type, nodeId), LimitBytes(entry.highLimit, type, nodeId)};
}

ValueBytes FieldBytes(const dictionary::FieldValue& field, DataType type, int nodeId)
{
    if (type == DataType::VisibleString)
        return {{field.text.begin(), field.text.end()}, ValueProblem::kNone, {}};
    if (IsIntegerType(type) || type == DataType::Boolean) {
        // The node id is passed so that a $NODEID value can resolve; a text that does not fit the
        // type yields kNotInForm.
        const std::optional<std::uint64_t> number =
            field.ForNode(static_cast<unsigned>(nodeId), static_cast<std::uint16_t>(type));
        if (!number)
            return {{}, ValueProblem::kNotInForm, "\"" + field.text + "\" is no number of the entry's type"};
        std::vector<std::uint8_t> bytes(DataTypeSize(type));
        // The bytes are little-endian: the value 0x1234 in a 2-byte type gives 0x34, 0x12, and
        // bits beyond the type's size are dropped.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(*number >> (8 * i));
        return {bytes, ValueProblem::kNone, {}};
    }
    if (IsRealType(type)) return ParseValue(type, field.text);
    // The strings, times and DOMAIN: hex digits, the bytes in the node's order.
    ValueBytes bytes = ParseValue(DataType::OctetString, field.text);
    if (!bytes.ok()) return bytes;
    // A size of 0 means the type has no fixed length, so the hex may have any number of bytes.
    if (const std::size_t size = DataTypeSize(type); size != 0 && bytes.bytes.size() != size)
        return {{}, ValueProblem::kWrongSize, "\"" + field.text + "\" is no value of the entry's type"};
    return bytes;
}

ValueText ShowBytes(std::optional<DataType> type, std::span<const std::uint8_t> bytes)
{
    // Without a type the bytes are formatted as an octet string.
    return FormatValue(type.value_or(DataType::OctetString), bytes);
}

}  // namespace orvane::cli
