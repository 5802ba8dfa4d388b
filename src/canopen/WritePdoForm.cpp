/*
 * Turns the Write PDO fields into a frame request or the box that refuses it. It also derives the
 * DLC field's held text and the number of enabled byte fields from the same whole-decimal rule.
 */
#include "canopen/WritePdoForm.h"

#include <algorithm>
#include <climits>

#include "base/FieldNumbers.h"

namespace orvane {

namespace {

std::optional<int> Dlc(std::string_view text)
{
    return WholeDecimalIn(text, 0, kMaxPdoBytes);
}

bool IsBlank(std::string_view text)
{
    // Empty text, or text of only spaces and tabs, counts as blank.
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::optional<int> ButtonBase(const WritePdoFields& fields)
{
    if (fields.choice == PdoCobChoice::UserDefined) return WritePdoForm::UserCobIdBase(fields.userCobId);
    for (const PdoCobButton& button : kPdoCobButtons) {
        if (button.choice == fields.choice) return button.base;
    }
    // Reached only for a choice missing from kPdoCobButtons.
    return std::nullopt;
}

}  // namespace

std::variant<PdoFrameRequest, FormMessage> WritePdoForm::Frame(const WritePdoFields& fields)
{
    // Checks run in field order and the first refusal is returned: node, blank COB-ID, COB-ID
    // value, DLC, then the bytes.
    const auto node = CheckNodeField(fields.node);
    if (const auto* refused = std::get_if<FormMessage>(&node)) return *refused;
    if (fields.choice == PdoCobChoice::UserDefined && IsBlank(fields.userCobId))
        return FormMessage{"Invalid Value", "A COB-ID must be given"};
    const std::optional<int> base = ButtonBase(fields);
    if (!base) return FormMessage{"Invalid Value", "COB-ID given is invalid"};
    const std::optional<int> dlc = Dlc(fields.dlc);
    if (!dlc) return FormMessage{"Invalid Value", "DLC given is invalid"};
    PdoFrameRequest request;
    request.nodeId = std::get<int>(node);
    request.cobIdBase = *base;
    request.dlc = *dlc;
    // Only the bytes below the DLC are read: with DLC 2, fields 0 and 1 are checked and fields 2
    // to 7 are ignored, whatever they hold.
    for (int i = 0; i < request.dlc; ++i) {
        const auto byte = CheckByteField(fields.bytes[i], i);
        if (const auto* refused = std::get_if<FormMessage>(&byte)) return *refused;
        request.data[i] = std::get<std::uint8_t>(byte);
    }
    return request;
}

std::optional<int> WritePdoForm::UserCobIdBase(std::string_view text)
{
    // find_first_not_of gives npos for blank text, so min puts the start at the end and number is
    // empty.
    const std::size_t start = std::min(text.find_first_not_of(" \t"), text.size());
    const std::string_view number = text.substr(start);
    if (number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
        return WholeHexIn(number, 0, kMaxCobId);
    }
    return WholeDecimalIn(number, 0, kMaxCobId);
}

std::optional<std::string> WritePdoForm::HeldDlcText(std::string_view text)
{
    // The full int range lets out-of-range numbers through to be held: "12" gives "8" and "-3"
    // gives "0", while 0..8 and non-numbers give nothing.
    const std::optional<int> value = WholeDecimalIn(text, INT_MIN, INT_MAX);
    if (value && *value < 0) return "0";
    if (value && *value > kMaxPdoBytes) return std::to_string(kMaxPdoBytes);
    return std::nullopt;
}

int WritePdoForm::EnabledByteFields(std::string_view dlcText)
{
    const std::optional<int> value = WholeDecimalIn(dlcText, INT_MIN, INT_MAX);
    // "3x" enables no byte fields; "12" enables all 8.
    return value ? std::clamp(*value, 0, kMaxPdoBytes) : 0;
}

}  // namespace orvane
