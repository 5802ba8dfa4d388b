/*
 * Turns the SDO Client window's typed fields into a checked target or write request, and builds
 * the texts and field contents shown after a read or write. Write reuses Target for node, index
 * and sub-index, then checks only as many data bytes as the size choice enables. Each check
 * returns a FormMessage at the first refused field, so later fields are never looked at. The
 * result texts share one Format helper and put the reason on a new line when one is given.
 */
#include "canopen/SdoClientForm.h"

#include <cstdio>

#include "base/FieldNumbers.h"
#include "canopen/NetworkCommands.h"

namespace orvane {

namespace {

// Both numbers are cast to unsigned so that %x and %04x print them; for example, index 0x1018 and
// sub-index 1 give "0x1018, 1".
std::string Format(const char* format, int first, int second)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(first), static_cast<unsigned>(second));
    return text;
}

std::string WithReason(std::string text, const std::string& reason)
{
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

// Prints two lowercase hex digits padded with zero, so 10 gives "0a"; the 4-byte buffer holds them
// and the terminator.
std::string ByteText(std::uint8_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

}  // namespace

int SdoClientForm::EnabledDataFields(int size)
{
    // Any choice other than 1 or 2, such as 0 or 3, counts as 4.
    return size == 1 || size == 2 ? size : 4;
}

std::variant<SdoTarget, FormMessage> SdoClientForm::Target(const SdoClientFields& fields)
{
    const auto node = CheckNodeField(fields.node);
    if (const auto* refused = std::get_if<FormMessage>(&node)) return *refused;
    const std::optional<int> index = WholeHexIn(fields.index, 0, 0xFFFF);
    if (!index) return FormMessage{"Invalid Value", "Index given is invalid"};
    const std::optional<int> subIndex = WholeHexIn(fields.subIndex, 0, 0xFF);
    if (!subIndex) return FormMessage{"Invalid Value", "Sub-index given is invalid"};
    return SdoTarget{std::get<int>(node), *index, *subIndex};
}

std::variant<SdoWriteRequest, FormMessage> SdoClientForm::Write(const SdoClientFields& fields)
{
    const auto target = Target(fields);
    if (const auto* refused = std::get_if<FormMessage>(&target)) return *refused;
    SdoWriteRequest request;
    request.target = std::get<SdoTarget>(target);
    request.size = EnabledDataFields(fields.size);
    for (int i = 0; i < request.size; ++i) {
        const auto byte = CheckByteField(fields.data[i], i);
        if (const auto* refused = std::get_if<FormMessage>(&byte)) return *refused;
        request.data[i] = std::get<std::uint8_t>(byte);
    }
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

FormMessage SdoClientForm::ReadFailed(const SdoTarget& target, const std::string& reason)
{
    return {"Error",
            WithReason(Format("Read of SDO 0x%04x, %x failed", target.index, target.subIndex), reason)};
}

FormMessage SdoClientForm::WriteResult(const SdoTarget& target, bool succeeded, const std::string& reason)
{
    if (succeeded)
        return {"Success", Format("Writing SDO 0x%04x, %x successful", target.index, target.subIndex)};
    return {"Error",
            WithReason(Format("Writing SDO 0x%04x, %x failed", target.index, target.subIndex), reason)};
}

}  // namespace orvane
