// SDO abort codes that the simulated TOVA node answers with.
#pragma once

#include <cstdint>

namespace orvane::sim {

enum class TovaAbortCode : std::uint32_t {
    kNone = 0,
    kUnknownCommand = 0x05040001,
    kUnsupportedAccess = 0x06010000,
    kWriteOnly = 0x06010001,
    kReadOnly = 0x06010002,
    kNoObject = 0x06020000,
    kLengthMismatch = 0x06070010,
    kNoSubIndex = 0x06090011,
    kValueRange = 0x06090030,
    kGeneralError = 0x08000000,
    kCannotStore = 0x08000020,
    kDeviceState = 0x08000022,
};

}  // namespace orvane::sim
