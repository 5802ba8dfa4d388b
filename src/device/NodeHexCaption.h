// The text beside the configuration window's "Node ID (dec.):" field: the field's number in
// hexadecimal, "(0x%02x)" ("18" -> "(0x12)").
//
// The field takes only blanks, a sign and digits. Its caption shows exactly the number the field
// holds, never the number of a part of the text: a field without a number (empty, blanks, a lone
// sign) shows "(0x00)"; a negative number shows its minus sign ("-5" -> "(-0x05)"); a number
// beyond the int range shows no caption.
//
// Thread rule: pure function; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

std::string NodeHexCaption(std::string_view fieldText);

}  // namespace orvane
