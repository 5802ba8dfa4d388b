// The node ID typed or picked in the port window's "Node IDs:" field.
//
// Rules: the whole text is one number, blanks around it allowed; "0x"/"0X" introduces a
// hexadecimal number ("0x1F" -> 31, "0x05" -> 5), otherwise it is decimal with an optional sign
// ("12" -> 12). Anything else names no node and gives -1: an empty field, "0x", "12ab", "0abc",
// "0x-5". The range is the caller's business (0..127 for NMT, 1..127 for RTR).
//
// Thread rule: pure function; callable from any thread.
#pragma once

#include <string_view>

namespace orvane {

int NodeIdFromText(std::string_view text);

}  // namespace orvane
