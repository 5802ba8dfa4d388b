// The "Node ID (dec.):" field of the parameter windows. A node ID is a whole decimal number 0 to
// 127 (blanks around it and a sign allowed): "12abc" is never node 12.
// Checked: an empty field gives "A node ID must be entered" (caption "Empty Node ID"), anything
// else that is not a node ID "A valid node ID must be given" (caption "Invalid Node ID").
//
// Thread rule: pure functions.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "canopen/SdoClientForm.h"

namespace orvane {

// The node ID, or the box that refuses the field.
std::variant<int, FormMessage> CheckParameterNode(std::string_view text);
// The node ID, or nothing (for the commands that stay silent on a bad field).
std::optional<int> ParameterNode(std::string_view text);

}  // namespace orvane
