// The node ID typed or picked in the port window's "Node IDs:" field.
//
// Rules: at most the first 18 characters count; an empty field gives -1; "0x"/"0X" introduces a
// hexadecimal number ("0x1F" -> 31); otherwise the leading decimal number is read, a sign
// accepted and anything after it ignored ("12ab" -> 12); no number at the start gives -1
// ("0x" -> -1). The range is the caller's business (0..127 for NMT, 1..127 for RTR).
//
// Thread rule: pure function; callable from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kNodeIdFieldChars = 18;

int NodeIdFromText(std::string_view text);

}  // namespace orvane
