/*
 * Maps SDO abort codes to their standard texts and builds a printable form of a code. The
 * kMeanings table pairs each enum value other than kNone with its text. SdoAbortMeaning looks a
 * raw 32-bit code up in it, and SdoAbortText puts the code in hexadecimal before any meaning
 * found, so codes outside the table still print.
 */
#include "protocol/SdoAbortCode.h"

#include <cstdio>

namespace orvane {
namespace {

// One table row; the text views a string literal, so it outlives every caller and SdoAbortMeaning
// can return it without copying.
struct Meaning {
    SdoAbortCode code;
    std::string_view text;
};

// Searched linearly, so row order does not matter, but a code listed twice would only ever yield
// its first text.
constexpr Meaning kMeanings[] = {
    {SdoAbortCode::kToggleBit, "toggle bit not alternated"},
    {SdoAbortCode::kTimedOut, "SDO protocol timed out"},
    {SdoAbortCode::kUnknownCommand, "client/server command specifier not valid or unknown"},
    {SdoAbortCode::kInvalidBlockSize, "invalid block size"},
    {SdoAbortCode::kInvalidSequence, "invalid sequence number"},
    {SdoAbortCode::kCrcError, "CRC error"},
    {SdoAbortCode::kOutOfMemory, "out of memory"},
    {SdoAbortCode::kUnsupportedAccess, "unsupported access to an object"},
    {SdoAbortCode::kWriteOnly, "attempt to read a write-only object"},
    {SdoAbortCode::kReadOnly, "attempt to write a read-only object"},
    {SdoAbortCode::kNoObject, "object does not exist in the object dictionary"},
    {SdoAbortCode::kNotMappable, "object cannot be mapped to the PDO"},
    {SdoAbortCode::kMappingTooLong, "mapped objects would exceed the PDO length"},
    {SdoAbortCode::kParameterIncompatible, "general parameter incompatibility"},
    {SdoAbortCode::kDeviceIncompatible, "general internal incompatibility in the device"},
    {SdoAbortCode::kHardwareError, "access failed due to a hardware error"},
    {SdoAbortCode::kLengthMismatch, "data type does not match, length of service parameter does not match"},
    {SdoAbortCode::kLengthTooHigh, "data type does not match, length of service parameter too high"},
    {SdoAbortCode::kLengthTooLow, "data type does not match, length of service parameter too low"},
    {SdoAbortCode::kNoSubIndex, "sub-index does not exist"},
    {SdoAbortCode::kValueRange, "invalid value for parameter"},
    {SdoAbortCode::kValueTooHigh, "value of parameter written too high"},
    {SdoAbortCode::kValueTooLow, "value of parameter written too low"},
    {SdoAbortCode::kMaxBelowMin, "maximum value is less than minimum value"},
    {SdoAbortCode::kGeneralError, "general error"},
    {SdoAbortCode::kCannotStore, "data cannot be transferred or stored to the application"},
    {SdoAbortCode::kLocalControl, "data cannot be transferred or stored because of local control"},
    {SdoAbortCode::kDeviceState, "data cannot be transferred or stored because of the present device state"},
    {SdoAbortCode::kNoDictionary, "no object dictionary present"},
};

}  // namespace

std::string_view SdoAbortMeaning(std::uint32_t code)
{
    // Compares on the underlying value, so a code read as a plain number from a frame needs no
    // cast to the enum.
    for (const Meaning& m : kMeanings) {
        if (static_cast<std::uint32_t>(m.code) == code) return m.text;
    }
    // An empty view means "no meaning"; kNone (0) ends here, as does every unlisted code.
    return {};
}

std::string SdoAbortText(std::uint32_t code)
{
    // "0x", eight hex digits and the terminator take 11 characters, so 16 holds any 32-bit code.
    char number[16];
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
    const std::string_view meaning = SdoAbortMeaning(code);
    // Example: code 0 has no meaning and gives "0x00000000" alone, with no colon.
    if (meaning.empty()) return number;
    return std::string(number) + ": " + std::string(meaning);
}

}  // namespace orvane
