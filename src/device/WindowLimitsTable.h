// The "Window Upper and Lower Limit Values" window's table: for channel 0 to 63 in order, its upper
// limit (0x6424 sub n + 1) then its lower limit (0x6425 sub n + 1), 4 bytes signed, written with
// size indication (0x23); unset is 5000001, since limits may be negative. Item 2n is channel n's
// upper limit, item 2n + 1 its lower limit.
//
// Thread rule: constant data.
#pragma once

#include <string_view>

#include "device/ParameterTable.h"

namespace orvane {

const ParameterTable& WindowLimitsTable();

constexpr int UpperLimitItem(int channel)
{
    return 2 * channel;
}
constexpr int LowerLimitItem(int channel)
{
    return 2 * channel + 1;
}

inline constexpr std::string_view kLimitSetInvalid =
    "Value given is invalid\nValid range is from -5000000 to 5000000";
inline constexpr std::string_view kUpperSetFailed =
    "An error occurred attempting to write all upper limits to same value";
inline constexpr std::string_view kLowerSetFailed =
    "An error occurred attempting to write all lower limits to same value";
inline constexpr std::string_view kExceedReadFailed =
    "An error occurred attempting to read the exceed counter";
inline constexpr std::string_view kExceedWriteFailed =
    "An error occurred attempting to write the exceed counter";
inline constexpr std::string_view kExceedInvalid = "Value given is invalid\nValid range is from 0 to 255";

}  // namespace orvane
