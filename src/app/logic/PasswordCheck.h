// The expert-access password check: the typed text is hashed with SHA-256 and compared with the
// configured digest in constant time. The program holds only the digest, never the clear text.
//
// Thread rule: pure function; callable from any thread.
#pragma once

#include <string_view>

namespace orvane {

// What the "Password:" field reads at most.
inline constexpr int kPasswordFieldChars = 49;

// True when typed is not empty and its SHA-256 equals expectedSha256Hex (64 hexadecimal digits,
// either case). A malformed digest accepts nothing.
bool IsExpertPassword(std::string_view typed, std::string_view expectedSha256Hex);

}  // namespace orvane
