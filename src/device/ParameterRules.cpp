/*
 * Pure decisions of the parameter windows: how an upload answer becomes a value, whether a write
 * skips, refuses or sends each item, which summary box follows a run or save, and what the set-all
 * and exceed-counter fields give. Field texts go through ReadField with the item's kind, so each
 * range comes from RangeOf.
 */
#include "device/ParameterRules.h"

#include <climits>

#include "base/FieldNumbers.h"
#include "device/WindowLimitsTable.h"

namespace orvane {

std::int64_t DecodeAnswer(const ParameterTable& table, const SdoResult& answer)
{
    const std::uint8_t* value = answer.answer.data() + kSdoValue;
    // With decodeByAnswerSize, a 2-byte answer gives 0..65535, a 4-byte answer falls through to
    // the signed read, and any other size gives the first value byte alone; without it the four
    // bytes are always signed, so bytes FF FF FF FF give -1.
    if (table.decodeByAnswerSize && answer.size == 2) return UnpackLittleEndian(value, 2);
    if (table.decodeByAnswerSize && answer.size != 4) return value[0];
    return static_cast<std::int32_t>(UnpackLittleEndian(value, 4));
}

WriteStep DecideWrite(const ParameterItem& item, std::string_view fieldText,
                      std::optional<std::int32_t> cached)
{
    if (item.readOnly) return {};
    // Unchanged before valid: a value the node gave outside what may be written stays as it is.
    if (cached && WholeDecimalIn(fieldText, INT_MIN, INT_MAX) == cached) return {};
    const FieldValue field = ReadField(fieldText, item.kind);
    switch (field.state) {
        case FieldValue::State::Empty:
            return {};
        case FieldValue::State::Invalid:
            // A refused item carries no value; it is one of the items the run counts as failed.
            return {WriteStep::Action::Refuse, 0};
        case FieldValue::State::Value:
            break;
    }
    return {WriteStep::Action::Send, field.value};
}

std::optional<FormMessage> RunSummary(const ParameterTable& table, const RunReport& report)
{
    if (report.kind == RunKind::Read) {
        if (report.failed == 0) return FormMessage{"Success", std::string(table.texts.readSuccess)};
        return FormMessage{"Warning", std::string(kReadWarning)};
    }
    // A write that neither sent nor refused any item shows no box at all.
    if (!report.attempted) return std::nullopt;
    if (report.failed == 0) return FormMessage{"Success", std::string(table.texts.writeSuccess)};
    return FormMessage{"Warning", std::string(kWriteWarning)};
}

FormMessage SaveSummary(const ParameterTable& table, bool saved)
{
    if (saved) return {"Success", std::string(table.texts.saveSuccess)};
    return {"Failure", std::string(table.texts.saveFailure)};
}

std::string CachedText(std::optional<std::int32_t> value)
{
    return value ? std::to_string(*value) : std::string();
}

SetAllCheck CheckSetAll(std::string_view text, ItemKind kind, std::string_view invalidText)
{
    const FieldValue field = ReadField(text, kind);
    switch (field.state) {
        case FieldValue::State::Empty:
            return std::monostate{};
        case FieldValue::State::Invalid:
            return FormMessage{"Invalid Value", std::string(invalidText)};
        case FieldValue::State::Value:
            break;
    }
    return field.value;
}

std::variant<std::uint8_t, FormMessage> CheckExceedCounter(std::string_view text)
{
    const FieldValue field = ReadField(text, ItemKind::Unsigned8);
    switch (field.state) {
        case FieldValue::State::Empty:
            // Unlike a set-all field, where empty means nothing to do, an empty counter field
            // writes 0.
            return std::uint8_t{0};
        case FieldValue::State::Invalid:
            return FormMessage{"Invalid Value", std::string(kExceedInvalid)};
        case FieldValue::State::Value:
            break;
    }
    // The Unsigned8 range already held the value to 0..255, so the narrowing loses nothing.
    return static_cast<std::uint8_t>(field.value);
}

std::optional<bool> FlagOf(const SdoResult& answer)
{
    // A failed read gives no flag; otherwise any nonzero first value byte counts as enabled.
    if (!answer.Ok()) return std::nullopt;
    return answer.answer[kSdoValue] != 0;
}

}  // namespace orvane
