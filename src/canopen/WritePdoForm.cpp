#include "canopen/WritePdoForm.h"

#include <algorithm>

namespace orvane {

namespace {

int ClampedDlc(std::string_view text)
{
    return std::clamp(FieldDecimal(text), 0, kMaxPdoBytes);
}

std::optional<int> ButtonBase(const WritePdoFields& fields)
{
    if (fields.choice == PdoCobChoice::UserDefined) return WritePdoForm::UserCobIdBase(fields.userCobId);
    for (const PdoCobButton& button : kPdoCobButtons) {
        if (button.choice == fields.choice) return button.base;
    }
    return std::nullopt;
}

}  // namespace

std::variant<PdoFrameRequest, FormMessage> WritePdoForm::Frame(const WritePdoFields& fields)
{
    const auto node = CheckNodeField(fields.node);
    if (const auto* refused = std::get_if<FormMessage>(&node)) return *refused;
    const std::optional<int> base = ButtonBase(fields);
    if (!base) return FormMessage{"Invalid Value", "A COB-ID must be given"};
    if (*base < 0 || *base > kMaxCobId) return FormMessage{"Invalid Value", "COB-ID given is invalid"};
    PdoFrameRequest request;
    request.nodeId = std::get<int>(node);
    request.cobIdBase = *base;
    request.dlc = ClampedDlc(fields.dlc);
    for (int i = 0; i < request.dlc; ++i) request.data[i] = FieldHexByte(fields.bytes[i]);
    return request;
}

std::optional<int> WritePdoForm::UserCobIdBase(std::string_view text)
{
    text = text.substr(0, kFormFieldChars);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return LeadingFieldHex(text.substr(2));
    }
    return LeadingFieldDecimal(text);
}

std::optional<std::string> WritePdoForm::HeldDlcText(std::string_view text)
{
    const std::optional<int> value = LeadingFieldDecimal(text);
    if (value && *value < 0) return "0";
    if (value && *value > kMaxPdoBytes) return std::to_string(kMaxPdoBytes);
    return std::nullopt;
}

int WritePdoForm::EnabledByteFields(std::string_view dlcText)
{
    return ClampedDlc(dlcText);
}

}  // namespace orvane
