/*
 * Hashes the typed text, rejects a digest of any other length, and compares the hex digits without
 * regard to case across every position.
 */
#include "app/logic/PasswordCheck.h"

#include <string>

#include "app/logic/Sha256.h"

namespace orvane {

namespace {

char LowerHex(char c)
{
    // Only A-F are lowered, so upper-case and lower-case digests compare equal.
    return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two texts of equal length without stopping at the first difference.
bool EqualInConstantTime(std::string_view a, std::string_view b)
{
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Differences accumulate by OR and the loop never exits early. It indexes b by a's size,
        // so both texts must have equal length, as IsExpertPassword ensures.
        difference |= static_cast<unsigned char>(LowerHex(a[i]) ^ LowerHex(b[i]));
    }
    return difference == 0;
}

}  // namespace

bool IsExpertPassword(std::string_view typed, std::string_view expectedSha256Hex)
{
    if (typed.empty()) return false;
    const std::string digest = Sha256Hex(typed);
    // A digest of the wrong length matches nothing, and this check keeps the comparison within
    // both texts.
    if (expectedSha256Hex.size() != digest.size()) return false;
    return EqualInConstantTime(digest, expectedSha256Hex);
}

}  // namespace orvane
