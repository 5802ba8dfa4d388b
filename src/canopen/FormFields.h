// The field rules that the "SDO Client" and "Write PDO" windows and the TOVA windows share: the node
// check, a data byte field and the node field's opening text. A field's whole text is one number in
// the field's base and range, blanks around it allowed (see base/FieldNumbers.h), or the field is
// refused with the box that says why.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/FormFieldLimits.h"
#include "base/FormMessage.h"

namespace orvane {

// The node ID, or the box that refuses the field.
std::variant<int, FormMessage> CheckNodeField(std::string_view text);
// Data byte position (counted from 0) of a byte field, or the box that refuses the field.
std::variant<std::uint8_t, FormMessage> CheckByteField(std::string_view text, int position);
// The port window's node ID as the node field's opening text: empty outside 0..127.
std::string InitialNodeText(int portNodeId);

}  // namespace orvane
