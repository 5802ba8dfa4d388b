/*
 * Builds the object dictionary table from a device description, with one object row per object
 * (type definitions left out) and one entry row per sub-index. Each entry row holds its type,
 * access, default and limits, both as bytes for the given node and as text. positions_ maps each
 * index and sub to its object and entry position, so reads, writes and edit checks reach a row
 * directly. Readings are applied later with Apply or SetWritten, which set the shown value or the
 * failure text. DcfValues and ValueCount then work from the values held.
 */
#include "canopen/ObjectDictionaryRows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "protocol/DataTypes.h"
#include "protocol/SdoAbortCode.h"

namespace orvane {

namespace {

std::string HexText(unsigned value, int digits)
{
    char text[16];
    // The width comes from digits: HexText(0x18, 2) gives "0x18", HexText(5, 4) gives "0x0005".
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Only leading and trailing whitespace is removed; inner spaces stay.
    return text;
}

// "1018" or "0x1018": the index, when the text is one (one to four hex digits).
std::optional<std::uint16_t> IndexOfText(std::string_view text)
{
    // "0x" is stripped only when digits follow; a bare "0x" stays and then fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Example: "0x1A" becomes "1A", giving 1 and then 1 * 16 + 10 = 26; at most four digits,
        // so it fits 16 bits.
        value =
            value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return static_cast<std::uint16_t>(value);
}

std::string BytesText(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (std::uint8_t b : bytes) {
        char part[4];
        // Upper-case pairs separated by single spaces: bytes 0x01, 0xAB give "01 AB"; no bytes
        // give an empty text.
        std::snprintf(part, sizeof part, "%02X", b);
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

// The shown text of a value; for a type the program does not know, its bytes in hex.
std::string ValueTextOf(std::uint16_t dataType, std::span<const std::uint8_t> bytes)
{
    const std::optional<DataType> type = DataTypeFromCode(dataType);
    // An unknown type code shows the raw bytes in hex.
    if (!type) return BytesText(bytes);
    const ValueText text = FormatValue(*type, bytes);
    // When formatting fails, its reason is shown in place of the value.
    return text.ok() ? text.text : text.reason;
}

// The bytes of a value field of the entry for the node: a whole number in its type's width, a
// VISIBLE_STRING as written, another type in its entering form.
std::optional<std::vector<std::uint8_t>> FieldBytes(const dictionary::FieldValue& field,
                                                    std::uint16_t dataType, int nodeId)
{
    const std::optional<DataType> type = DataTypeFromCode(dataType);
    if (!type) return std::nullopt;
    if (dictionary::IsWholeNumberType(dataType)) {
        // Whole numbers are resolved for this node ID by the field itself, then laid out in the
        // type's width.
        const std::optional<std::uint64_t> number = field.ForNode(static_cast<unsigned>(nodeId), dataType);
        const std::size_t size = DataTypeSize(*type);
        // No number, or a type of size 0, gives no bytes, and the caller then shows the field's
        // raw text.
        if (!number || size == 0) return std::nullopt;
        std::vector<std::uint8_t> bytes(size);
        // Little-endian in the type's width: 0x1234 in a two-byte type gives 0x34, 0x12; bits
        // above the width are dropped.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(*number >> (8 * i));
        return bytes;
    }
    // A VISIBLE_STRING keeps the file's text byte for byte, unparsed.
    if (*type == DataType::VisibleString)
        return std::vector<std::uint8_t>(field.text.begin(), field.text.end());
    // Other types are parsed from the text just as an entered value would be; a parse failure
    // gives no bytes.
    ValueBytes parsed = ParseValue(*type, field.text);
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed.bytes);
}

ObjectDictionaryEntryRow MakeEntryRow(std::uint16_t index, std::uint8_t sub, const dictionary::Entry& entry,
                                      int nodeId)
{
    ObjectDictionaryEntryRow row;
    row.key = {index, sub};
    row.subText = HexText(sub, 2);
    row.name = entry.parameterName;
    row.dataType = entry.dataType;
    const std::optional<DataType> type = DataTypeFromCode(entry.dataType);
    // A type code the program does not know is shown as its four-digit hex code.
    row.typeText = type ? std::string(DataTypeName(*type)) : HexText(entry.dataType, 4);
    row.accessText = dictionary::AccessTypeText(entry.accessType);
    // Readable and writable come from the access type alone; Readable() and CheckEdit rely on
    // them.
    row.readable = dictionary::IsReadable(entry.accessType);
    row.writable = dictionary::IsWritable(entry.accessType);
    if (entry.defaultValue) {
        row.defaultBytes = FieldBytes(*entry.defaultValue, entry.dataType, nodeId);
        // When no bytes could be made, the file's own text is shown, so the default is never
        // hidden.
        row.defaultText =
            row.defaultBytes ? ValueTextOf(entry.dataType, *row.defaultBytes) : entry.defaultValue->text;
    }
    std::string low;
    std::string high;
    if (entry.lowLimit) {
        row.limits.low = FieldBytes(*entry.lowLimit, entry.dataType, nodeId);
        low = row.limits.low ? ValueTextOf(entry.dataType, *row.limits.low) : entry.lowLimit->text;
    }
    if (entry.highLimit) {
        row.limits.high = FieldBytes(*entry.highLimit, entry.dataType, nodeId);
        high = row.limits.high ? ValueTextOf(entry.dataType, *row.limits.high) : entry.highLimit->text;
    }
    if (entry.lowLimit || entry.highLimit) {
        // Example: low "0" and high "100" give "0 .. 100"; only a high gives ".. 100"; only a low
        // gives "0 ..".
        row.limitsText = (low.empty() ? "" : low + " ") + ".." + (high.empty() ? "" : " " + high);
    }
    return row;
}

}  // namespace

const std::vector<std::string>& ObjectDictionaryHeaders()
{
    static const std::vector<std::string> headers = {"Index",  "Sub",   "Name",    "Type",
                                                     "Access", "Value", "Default", "Limits"};
    return headers;
}

std::string ReadFailureText(const SdoDataResult& result)
{
    using Outcome = SdoDataResult::Outcome;
    switch (result.outcome) {
        case Outcome::Done:
            // A successful read has no failure text.
            return {};
        case Outcome::NotSent:
            return "not sent";
        case Outcome::TimedOut:
            return "no answer";
        case Outcome::Cancelled:
            return "cancelled";
        case Outcome::Conflict:
            return "two devices answer on this node ID";
        case Outcome::Aborted:
        case Outcome::ProtocolFault:
            // Both outcomes are shown by the text of the abort code the result holds.
            return SdoAbortText(result.abortCode);
    }
    return {};
}

ObjectDictionaryRows::ObjectDictionaryRows(const dictionary::DeviceDescription& description, int nodeId)
    : nodeId_(nodeId)
{
    // Objects are taken in the description's map order, so rows ascend by index.
    for (const auto& [index, object] : description.objects) {
        // Type definition indexes get no row at all, so keys under them are never found.
        if (dictionary::DeviceDescription::IsTypeDefinitionIndex(index)) continue;
        ObjectDictionaryObjectRow row;
        row.index = index;
        row.indexText = HexText(index, 4);
        row.name = object.parameterName;
        // Any object type other than array or record counts as a single value.
        row.single = object.objectType != dictionary::ObjectType::Array &&
                     object.objectType != dictionary::ObjectType::Record;
        for (const auto& [sub, entry] : object.entries)
            row.entries.push_back(MakeEntryRow(index, sub, entry, nodeId));
        // Positions are recorded before the push_back, so objects_.size() is the index the row is
        // about to get.
        for (std::size_t e = 0; e < row.entries.size(); ++e)
            positions_[row.entries[e].key] = {objects_.size(), e};
        objects_.push_back(std::move(row));
    }
}

const ObjectDictionaryEntryRow* ObjectDictionaryRows::Find(EntryKey key) const
{
    const auto position = PositionOf(key);
    // Only the constructor adds to objects_, so the pointer stays valid while this object lives.
    return position ? &objects_[position->first].entries[position->second] : nullptr;
}

ObjectDictionaryEntryRow* ObjectDictionaryRows::FindMutable(EntryKey key)
{
    // Reuses the const lookup; the row belongs to this non-const object, so writing through it is
    // allowed.
    return const_cast<ObjectDictionaryEntryRow*>(Find(key));
}

std::optional<std::pair<std::size_t, std::size_t>> ObjectDictionaryRows::PositionOf(EntryKey key) const
{
    const auto found = positions_.find(key);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
}

bool ObjectDictionaryRows::Matches(std::size_t object, std::string_view search) const
{
    const std::string_view text = Trimmed(search);
    // An empty or all-space search matches every object.
    if (text.empty()) return true;
    const ObjectDictionaryObjectRow& row = objects_.at(object);
    // "1018" or "0x1018" matches that index exactly; failing that, the same text is still tried as
    // a name below.
    if (const auto index = IndexOfText(text); index && *index == row.index) return true;
    const std::string wanted = Lower(text);
    // Otherwise it is a case-insensitive substring of the object's name or of any entry's name.
    if (Lower(row.name).find(wanted) != std::string::npos) return true;
    return std::any_of(row.entries.begin(), row.entries.end(), [&](const ObjectDictionaryEntryRow& entry) {
        return Lower(entry.name).find(wanted) != std::string::npos;
    });
}

std::vector<EntryKey> ObjectDictionaryRows::Readable(std::span<const EntryKey> keys) const
{
    std::vector<EntryKey> readable;
    for (const ObjectDictionaryObjectRow& object : objects_) {
        for (const ObjectDictionaryEntryRow& entry : object.entries) {
            if (!entry.readable) continue;
            // Empty keys means every readable entry; otherwise only the listed ones, returned in
            // dictionary order rather than in the order of keys.
            if (!keys.empty() && std::find(keys.begin(), keys.end(), entry.key) == keys.end()) continue;
            readable.push_back(entry.key);
        }
    }
    return readable;
}

std::uint16_t ObjectDictionaryRows::DataTypeOf(EntryKey key) const
{
    const ObjectDictionaryEntryRow* entry = Find(key);
    // An unknown key gives type 0.
    return entry != nullptr ? entry->dataType : 0;
}

void ObjectDictionaryRows::Apply(std::span<const EntryReading> readings, std::chrono::milliseconds timeout)
{
    for (const EntryReading& reading : readings) {
        ObjectDictionaryEntryRow* entry = FindMutable(reading.key);
        if (entry == nullptr) continue;
        // Keys with no row are skipped. A success stores the bytes and their text and clears any
        // earlier failure.
        if (reading.result.Ok()) {
            entry->value = reading.result.data;
            entry->valueText = ValueTextOf(entry->dataType, reading.result.data);
            entry->failure.clear();
        } else {
            // A failed read drops the earlier value, so DcfValues and ValueCount no longer count
            // it. valueText gets the short reason, and failure gets the longer one built with the
            // timeout.
            entry->value.reset();
            entry->valueText = ReadFailureText(reading.result);
            entry->failure = SdoDataFailureReason(reading.result, timeout);
        }
    }
}

void ObjectDictionaryRows::SetWritten(EntryKey key, std::vector<std::uint8_t> bytes)
{
    ObjectDictionaryEntryRow* entry = FindMutable(key);
    if (entry == nullptr) return;
    // The text is made before the bytes are moved into value.
    entry->valueText = ValueTextOf(entry->dataType, bytes);
    entry->value = std::move(bytes);
    entry->failure.clear();
}

ObjectDictionaryEdit ObjectDictionaryRows::CheckEdit(EntryKey key, std::string_view text) const
{
    const ObjectDictionaryEntryRow* entry = Find(key);
    // Each refusal returns no bytes with a reason; an accepted edit returns bytes with an empty
    // reason.
    if (entry == nullptr) return {{}, "the entry is not in the object dictionary"};
    if (!entry->writable) return {{}, entry->name + " cannot be written (" + entry->accessText + ")"};
    const std::optional<DataType> type = DataTypeFromCode(entry->dataType);
    if (!type) return {{}, "values of the type " + entry->typeText + " cannot be entered"};
    // The entry's limits are passed to ParseValue along with the text.
    ValueBytes parsed = ParseValue(*type, text, entry->limits);
    if (!parsed.ok()) return {{}, parsed.reason};
    return {std::move(parsed.bytes), {}};
}

std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> ObjectDictionaryRows::DcfValues()
    const
{
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> values;
    for (const ObjectDictionaryObjectRow& object : objects_) {
        for (const ObjectDictionaryEntryRow& entry : object.entries) {
            // Only entries that hold a value, from a successful read or write, keyed by index and
            // sub in ascending order.
            if (entry.value) values[{entry.key.index, entry.key.sub}] = *entry.value;
        }
    }
    return values;
}

std::size_t ObjectDictionaryRows::ValueCount() const
{
    std::size_t count = 0;
    for (const ObjectDictionaryObjectRow& object : objects_) {
        // Counts the same entries that DcfValues would return.
        count += static_cast<std::size_t>(
            std::count_if(object.entries.begin(), object.entries.end(),
                          [](const auto& entry) { return entry.value.has_value(); }));
    }
    return count;
}

}  // namespace orvane
