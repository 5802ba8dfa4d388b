/*
 * Builds the object dictionary of a simulated node from a parsed device description and serves SDO
 * access to it. The constructor turns each entry into a Slot keyed by (index, sub) that holds its
 * type code, access, largest size, current and starting value and optional limits; values that do
 * not parse become zeros or no bytes, each with a text in warnings_. Read, WriteLimit and Write
 * look slots up through Find, which also tells a missing object from a missing sub-index; Write
 * checks length and limits before replacing a value, and Reset puts starting values back.
 */
#include "sim/EdsDictionary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>

#include "protocol/DataTypes.h"
#include "protocol/TypedValue.h"

namespace orvane::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using dictionary::Entry;
using dictionary::FieldValue;

// Writes the low size bytes of number, least significant first: 0x1234 in size 2 gives {0x34,
// 0x12}. Higher bytes of number are dropped, and bytes past the eighth stay zero.
Bytes LittleEndian(std::uint64_t number, std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size && i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return bytes;
}

// Index 0x1018 sub 1 gives "1018sub1"; the longest form, "FFFFsubFF", fits the buffer with its
// terminator.
std::string EntryName(std::uint16_t index, std::uint8_t sub)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04Xsub%X", index, sub);
    return text;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A REAL32 or REAL64 as written in a file: a decimal number, or "0x..." for the bits of the value.
std::optional<Bytes> RealBytes(DataType type, std::string_view text)
{
    const std::size_t size = DataTypeSize(type);
    text = Trimmed(text);
    // "0x" alone is too short for this branch and falls to the decimal parse, which refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t bits = 0;
        const char* end = text.data() + text.size();
        const auto [rest, error] = std::from_chars(text.data() + 2, end, bits, 16);
        // Bits beyond the type's size are refused: for REAL32 (size 4), any bit above the low 32
        // fails.
        if (error != std::errc{} || rest != end || (size < 8 && bits >> (8 * size) != 0)) return std::nullopt;
        return LittleEndian(bits, size);
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || rest != end) return std::nullopt;
    Bytes bytes(size);
    // A decimal REAL32 is parsed as a double and narrowed to float before its bytes are copied.
    if (type == DataType::Real32) {
        const auto single = static_cast<float>(value);
        std::memcpy(bytes.data(), &single, sizeof single);
    } else {
        std::memcpy(bytes.data(), &value, sizeof value);
    }
    return bytes;
}

// Hexadecimal digits, with or without blanks between the bytes.
std::optional<Bytes> HexBytes(std::string_view text)
{
    ValueBytes parsed = ParseValue(DataType::OctetString, text);
    if (!parsed.ok()) return std::nullopt;
    return std::move(parsed.bytes);
}

// The number of a whole-number field for the node, in the type's size.
std::optional<Bytes> WholeBytes(const FieldValue& field, std::uint16_t dataType, std::size_t size, int nodeId)
{
    const std::optional<std::uint64_t> number = field.ForNode(static_cast<unsigned>(nodeId), dataType);
    if (!number) return std::nullopt;
    return LittleEndian(*number, size);
}

// What an entry starts with: a DCF's ParameterValue, else the DefaultValue; nothing for neither.
const FieldValue* StartingField(const Entry& entry)
{
    if (entry.parameterValue) return &*entry.parameterValue;
    return entry.defaultValue ? &*entry.defaultValue : nullptr;
}

// The starting bytes of an entry (size 0: of variable size; see the header), or nothing when the
// field is no value of its type.
std::optional<Bytes> DefaultBytes(const Entry& entry, std::optional<DataType> type, std::size_t size,
                                  int nodeId)
{
    const FieldValue* field = StartingField(entry);
    const std::string_view text = field ? Trimmed(field->text) : std::string_view{};
    // No field, or a blank one, gives size zeros; for a variable-sized entry (size 0) that is no
    // bytes.
    if (text.empty()) return Bytes(size, 0);
    // Whole-number types are recognised by type code, ahead of every other case.
    if (dictionary::IsWholeNumberType(entry.dataType))
        return WholeBytes(*field, entry.dataType, size, nodeId);
    if (type && IsRealType(*type)) return RealBytes(*type, text);
    // The untrimmed text is used, so blanks around a string default are kept.
    if (type == DataType::VisibleString) return Bytes(field->text.begin(), field->text.end());
    if (type == DataType::TimeOfDay || type == DataType::TimeDifference) {
        // A time value given as hex bytes is taken only when it has exactly the type's size;
        // anything else goes to ParseValue.
        if (std::optional<Bytes> hex = HexBytes(text); hex && hex->size() == size) return hex;
        ValueBytes parsed = ParseValue(*type, text);
        if (!parsed.ok()) return std::nullopt;
        return std::move(parsed.bytes);
    }
    std::optional<Bytes> hex = HexBytes(text);
    // The hex length is checked only for fixed-size types; a variable entry takes any number of
    // bytes.
    if (hex && size > 0 && hex->size() != size) return std::nullopt;
    return hex;
}

// A limit as bytes of the entry's type, or nothing when it is none.
std::optional<Bytes> LimitBytes(const FieldValue& field, const Entry& entry, DataType type, std::size_t size,
                                int nodeId)
{
    // Limits of every type other than REAL32 and REAL64 are read as whole numbers.
    if (IsRealType(type)) return RealBytes(type, field.text);
    return WholeBytes(field, entry.dataType, size, nodeId);
}

SdoAbortCode AbortFor(ValueProblem problem)
{
    switch (problem) {
        case ValueProblem::kNone:
            return SdoAbortCode::kNone;
        case ValueProblem::kBelowLowLimit:
            return SdoAbortCode::kValueTooLow;
        case ValueProblem::kAboveHighLimit:
            return SdoAbortCode::kValueTooHigh;
        // Any other value problem is reported as a value range abort.
        default:
            return SdoAbortCode::kValueRange;
    }
}

}  // namespace

EdsDictionary::EdsDictionary(const dictionary::DeviceDescription& description, int nodeId)
{
    for (const auto& [index, object] : description.objects) {
        for (const auto& [sub, entry] : object.entries) AddEntry(index, sub, entry, nodeId);
    }
}

// An unknown type code leaves type empty and makes the slot variable-sized with no type checks.
void EdsDictionary::AddEntry(std::uint16_t index, std::uint8_t sub, const Entry& entry, int nodeId)
{
    const std::string name = EntryName(index, sub);
    const std::optional<DataType> type = DataTypeFromCode(entry.dataType);
    Slot slot;
    slot.dataType = entry.dataType;
    slot.access = entry.accessType;
    const std::size_t fixed = type ? DataTypeSize(*type) : 0;
    slot.variable = fixed == 0;

    std::optional<Bytes> initial = DefaultBytes(entry, type, fixed, nodeId);
    if (!initial) {
        const std::string typeName = type ? std::string(DataTypeName(*type)) : "its data type";
        // Non-null here: an absent or blank field always yields bytes above, so only a field with
        // text can fail.
        const FieldValue* field = StartingField(entry);
        warnings_.push_back(name + ": the " + (entry.parameterValue ? "value" : "default") + " \"" +
                            field->text + "\" is no value of " + typeName + "; it starts as " +
                            (slot.variable ? "no bytes" : "zeros"));
        initial = Bytes(fixed, 0);
    }
    if (slot.variable) {
        const bool text = type == DataType::VisibleString || type == DataType::OctetString ||
                          type == DataType::UnicodeString;
        // Never smaller than the starting value, so the starting bytes can always be written back.
        slot.size = std::max(text ? kEdsStringMaxBytes : kEdsDomainMaxBytes, initial->size());
    } else {
        slot.size = fixed;
    }

    for (const auto& [limit, field, what] :
         {std::tuple{&slot.low, &entry.lowLimit, "low"}, std::tuple{&slot.high, &entry.highLimit, "high"}}) {
        // Absent or blank limits are passed over without a warning.
        if (!*field || Trimmed((*field)->text).empty()) continue;
        // Only number types have their limits parsed; when the slot's limit is still empty after
        // this, the limit is reported.
        if (type && IsNumberType(*type)) *limit = LimitBytes(**field, entry, *type, fixed, nodeId);
        if (!*limit)
            warnings_.push_back(name + ": the " + what + " limit \"" + (*field)->text +
                                "\" is no number of its data type; it is left out");
    }
    // Copied before initial is moved from.
    slot.value = *initial;
    slot.initial = std::move(*initial);
    slots_[{index, sub}] = std::move(slot);
}

const EdsDictionary::Slot* EdsDictionary::Find(std::uint16_t index, std::uint8_t sub,
                                               SdoAbortCode& missing) const
{
    const auto found = slots_.find({index, sub});
    if (found != slots_.end()) return &found->second;
    // The first slot at or after (index, 0); if it has the same index the object exists, so a
    // missing 0x1018 sub 9 beside an existing 0x1018 sub 1 gives kNoSubIndex rather than
    // kNoObject.
    const auto next = slots_.lower_bound({index, 0});
    missing = next != slots_.end() && next->first.first == index ? SdoAbortCode::kNoSubIndex
                                                                 : SdoAbortCode::kNoObject;
    return nullptr;
}

SdoAbortCode EdsDictionary::Read(std::uint16_t index, std::uint8_t sub,
                                 std::vector<std::uint8_t>& bytes) const
{
    SdoAbortCode missing = SdoAbortCode::kNone;
    const Slot* slot = Find(index, sub, missing);
    if (!slot) return missing;
    // Existence is checked before access, so a missing entry reports that rather than its access.
    if (!dictionary::IsReadable(slot->access)) return SdoAbortCode::kWriteOnly;
    bytes = slot->value;
    return SdoAbortCode::kNone;
}

SdoWriteLimit EdsDictionary::WriteLimit(std::uint16_t index, std::uint8_t sub) const
{
    SdoAbortCode missing = SdoAbortCode::kNone;
    const Slot* slot = Find(index, sub, missing);
    if (!slot) return {missing};
    if (!dictionary::IsWritable(slot->access)) return {SdoAbortCode::kReadOnly};
    // The slot's largest size and whether it is variable, for the transfer to check lengths
    // against.
    return {SdoAbortCode::kNone, slot->size, slot->variable};
}

SdoAbortCode EdsDictionary::Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes)
{
    const SdoWriteLimit limit = WriteLimit(index, sub);
    if (limit.abort != SdoAbortCode::kNone) return limit.abort;
    if (bytes.size() > limit.size) return SdoAbortCode::kLengthTooHigh;
    // A fixed-size slot takes exactly its size; a variable one any length up to its largest size.
    if (!limit.variable && bytes.size() < limit.size) return SdoAbortCode::kLengthTooLow;
    // Present: WriteLimit has just found this key.
    Slot& slot = slots_.at({index, sub});
    // Only fixed-size slots of a known type are checked against their limits.
    if (!slot.variable) {
        if (const std::optional<DataType> type = DataTypeFromCode(slot.dataType)) {
            const ValueCheck check = CheckLimits(*type, bytes, ValueLimits{slot.low, slot.high});
            if (!check.ok()) return AbortFor(check.problem);
        }
    }
    // The whole value is replaced, so a shorter write to a variable slot shortens it.
    slot.value.assign(bytes.begin(), bytes.end());
    return SdoAbortCode::kNone;
}

void EdsDictionary::Reset(EdsResetScope scope)
{
    for (auto& [key, slot] : slots_) {
        // Other scopes restore only slots with index 0x1000 to 0x1FFF; the rest keep their current
        // values.
        if (scope == EdsResetScope::kAll || (key.first >= 0x1000 && key.first <= 0x1FFF))
            slot.value = slot.initial;
    }
}

// Unlike Read, no access check: write-only entries are returned too.
std::optional<std::vector<std::uint8_t>> EdsDictionary::Value(std::uint16_t index, std::uint8_t sub) const
{
    const auto found = slots_.find({index, sub});
    if (found == slots_.end()) return std::nullopt;
    return found->second.value;
}

}  // namespace orvane::sim
