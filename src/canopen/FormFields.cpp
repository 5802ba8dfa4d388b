/*
 * Checks form field text. The node field is parsed as decimal and a byte field as hex, each within
 * its range, and each check returns either the value or the FormMessage that refuses the field.
 */
#include "canopen/FormFields.h"

#include "base/FieldNumbers.h"
#include "canopen/NetworkCommands.h"

namespace orvane {

std::variant<int, FormMessage> CheckNodeField(std::string_view text)
{
    // Empty text is tested first so it gets its own message rather than "invalid".
    if (text.empty()) return FormMessage{"Error", "A node ID must be given"};
    const std::optional<int> node = WholeDecimalIn(text, kMinNodeId, kMaxNodeId);
    if (!node) return FormMessage{"Error", "Node ID given is invalid"};
    return *node;
}

std::variant<std::uint8_t, FormMessage> CheckByteField(std::string_view text, int position)
{
    // The text is read as hex in 0..0xFF, so "1F" gives 31 and "100" is refused.
    const std::optional<int> value = WholeHexIn(text, 0, 0xFF);
    if (!value)
        return FormMessage{"Invalid Value", "Data byte " + std::to_string(position) + " given is invalid"};
    return static_cast<std::uint8_t>(*value);
}

std::string InitialNodeText(int portNodeId)
{
    // A port node ID outside the valid range opens the field empty.
    return IsValidNodeForNmt(portNodeId) ? std::to_string(portNodeId) : std::string();
}

}  // namespace orvane
