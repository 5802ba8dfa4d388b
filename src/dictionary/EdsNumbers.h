// Numbers as CiA 306 writes them: decimal, 0x hex or leading-0 octal, a minus sign allowed where a
// type is signed; and the hex digits the files use for indices and codes.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::dictionary {

struct EdsSignedNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool decimal = true;  // written in decimal (not hex or octal)
};

// Blanks around the number are allowed; anything else, or more than 64 bits, gives nothing.
std::optional<EdsSignedNumber> ParseEdsSignedNumber(std::string_view text);
// The same without a minus sign.
std::optional<std::uint64_t> ParseEdsNumber(std::string_view text);
// 1 to 16 hex digits, nothing else.
std::optional<std::uint64_t> ParseEdsHexDigits(std::string_view text);
// Upper-case hex digits, at least digits of them.
std::string EdsHex(std::uint64_t value, int digits);

}  // namespace orvane::dictionary
