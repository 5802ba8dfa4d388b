// The "Delta Values" window's table: the delta-change threshold of channel n (0x6426 sub n + 1)
// for the 64 channels in order, 4 bytes unsigned, written without size indication; unset is -1.
//
// Thread rule: constant data.
#pragma once

#include <string_view>

#include "device/ParameterTable.h"

namespace orvane {

const ParameterTable& DeltaValuesTable();

inline constexpr std::string_view kDeltaSetInvalid =
    "Value given is invalid\nValid range is from 0 to 5000000";
inline constexpr std::string_view kDeltaSetFailed =
    "An error occurred attempting to write all input to same value";

}  // namespace orvane
