// The standard meanings of CANopen emergency error codes (the upper byte gives the error class,
// the lower one may refine it).
//
// Thread rule: pure function over a constant table.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// The meaning of an emergency error code: the entry for the code itself when the table has one,
// else that of its class (upper byte, then upper digit); "Device specific" for 0xFFxx; "Unknown
// error code" for codes of no standard class.
std::string_view EmergencyCodeMeaning(std::uint16_t code);

}  // namespace orvane
