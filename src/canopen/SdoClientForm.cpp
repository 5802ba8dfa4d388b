#include "canopen/SdoClientForm.h"

#include <climits>
#include <cstdio>

namespace orvane {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int DigitValue(char c, int base)
{
    int value = 36;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The leading number in the given base after blanks, one sign and (hexadecimal only) "0x".
std::optional<int> LeadingNumber(std::string_view text, int base)
{
    text = text.substr(0, kFormFieldChars);
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (base == 16 && pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] | 0x20) == 'x' &&
        DigitValue(text[pos + 2], 16) >= 0) {
        pos += 2;
    }
    long long value = 0;
    bool any = false;
    for (; pos < text.size() && DigitValue(text[pos], base) >= 0; ++pos) {
        any = true;
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * base + DigitValue(text[pos], base);
    }
    if (!any) return std::nullopt;
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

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
    return LeadingNumber(text, 10);
}

std::optional<int> LeadingFieldHex(std::string_view text)
{
    return LeadingNumber(text, 16);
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
    if (node < 0 || node > 127) return FormMessage{"Error", "Node ID given is invalid"};
    return node;
}

std::string InitialNodeText(int portNodeId)
{
    return portNodeId >= 0 && portNodeId <= 127 ? std::to_string(portNodeId) : std::string();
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
