/*
 * Turns the node ID field's text into a node ID: CheckParameterNode reads it within
 * kMinNodeId..kMaxNodeId and maps an empty or invalid field to its refusal box, while
 * ParameterNode keeps only the ID.
 */
#include "device/ParameterNode.h"

#include "canopen/NetworkCommands.h"
#include "device/FieldValue.h"

namespace orvane {

std::variant<int, FormMessage> CheckParameterNode(std::string_view text)
{
    const FieldValue node = ReadField(text, ValueRange{kMinNodeId, kMaxNodeId});
    if (node.state == FieldValue::State::Empty)
        return FormMessage{"Empty Node ID", "A node ID must be entered"};
    if (node.state == FieldValue::State::Invalid)
        return FormMessage{"Invalid Node ID", "A valid node ID must be given"};
    return node.value;
}

std::optional<int> ParameterNode(std::string_view text)
{
    const auto node = CheckParameterNode(text);
    // Both refusals, empty and invalid, give nothing here, so a caller cannot tell them apart.
    if (const int* id = std::get_if<int>(&node)) return *id;
    return std::nullopt;
}

}  // namespace orvane
