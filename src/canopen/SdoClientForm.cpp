#include "canopen/SdoClientForm.h"

#include <cstdio>

#include "canopen/NetworkCommands.h"
#include "traffic/TextNumbers.h"

namespace orvane {

namespace {

std::string Format(const char* format, int first, int second)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(first), static_cast<unsigned>(second));
    return text;
}

std::string ByteText(std::uint8_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

}  // namespace

std::optional<int> LeadingFieldDecimal(std::string_view text)
{
    return ParseLeadingDecimal(text.substr(0, kFormFieldChars));
}

std::optional<int> LeadingFieldHex(std::string_view text)
{
    return ParseLeadingHex(text.substr(0, kFormFieldChars));
}

int FieldDecimal(std::string_view text)
{
    return LeadingFieldDecimal(text).value_or(0);
}

int FieldHex(std::string_view text)
{
    return LeadingFieldHex(text).value_or(0);
}

std::uint8_t FieldHexByte(std::string_view text)
{
    return static_cast<std::uint8_t>(FieldHex(text) & 0xFF);
}

std::variant<int, FormMessage> CheckNodeField(std::string_view text)
{
    if (text.empty()) return FormMessage{"Error", "A node ID must be given"};
    const int node = FieldDecimal(text);
    if (!IsValidNodeForNmt(node)) return FormMessage{"Error", "Node ID given is invalid"};
    return node;
}

std::string InitialNodeText(int portNodeId)
{
    return IsValidNodeForNmt(portNodeId) ? std::to_string(portNodeId) : std::string();
}

int SdoClientForm::EnabledDataFields(int size)
{
    return size == 1 || size == 2 ? size : 4;
}

std::variant<SdoTarget, FormMessage> SdoClientForm::Target(const SdoClientFields& fields)
{
    const auto node = CheckNodeField(fields.node);
    if (const auto* refused = std::get_if<FormMessage>(&node)) return *refused;
    return SdoTarget{std::get<int>(node), FieldHex(fields.index), FieldHex(fields.subIndex)};
}

std::variant<SdoWriteRequest, FormMessage> SdoClientForm::Write(const SdoClientFields& fields)
{
    const auto target = Target(fields);
    if (const auto* refused = std::get_if<FormMessage>(&target)) return *refused;
    SdoWriteRequest request;
    request.target = std::get<SdoTarget>(target);
    request.size = EnabledDataFields(fields.size);
    for (int i = 0; i < request.size; ++i) request.data[i] = FieldHexByte(fields.data[i]);
    request.indicateSize = fields.isSigned;
    return request;
}

SdoReadView SdoClientForm::ReadAnswer(int size, const std::array<std::uint8_t, 8>& answer)
{
    SdoReadView view;
    view.size = EnabledDataFields(size);
    for (int i = 0; i < view.size; ++i) view.data[i] = ByteText(answer[4 + i]);
    return view;
}

FormMessage SdoClientForm::ReadFailed(const SdoTarget& target)
{
    return {"Error", Format("Read of SDO 0x%04x, %x failed", target.index, target.subIndex)};
}

FormMessage SdoClientForm::WriteResult(const SdoTarget& target, bool succeeded)
{
    if (succeeded)
        return {"Success", Format("Writing SDO 0x%04x, %x successful", target.index, target.subIndex)};
    return {"Error", Format("Writing SDO 0x%04x, %x failed", target.index, target.subIndex)};
}

}  // namespace orvane
