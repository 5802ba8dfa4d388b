// SDO abort codes and their standard meanings; shared by the SDO client and the simulated node.
//
// Thread rule: constants and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class SdoAbortCode : std::uint32_t {
    kNone = 0,
    kToggleBit = 0x05030000,
    kTimedOut = 0x05040000,
    kUnknownCommand = 0x05040001,
    kInvalidBlockSize = 0x05040002,
    kInvalidSequence = 0x05040003,
    kCrcError = 0x05040004,
    kOutOfMemory = 0x05040005,
    kUnsupportedAccess = 0x06010000,
    kWriteOnly = 0x06010001,
    kReadOnly = 0x06010002,
    kNoObject = 0x06020000,
    kNotMappable = 0x06040041,
    kMappingTooLong = 0x06040042,
    kParameterIncompatible = 0x06040043,
    kDeviceIncompatible = 0x06040047,
    kHardwareError = 0x06060000,
    kLengthMismatch = 0x06070010,
    kLengthTooHigh = 0x06070012,
    kLengthTooLow = 0x06070013,
    kNoSubIndex = 0x06090011,
    kValueRange = 0x06090030,
    kValueTooHigh = 0x06090031,
    kValueTooLow = 0x06090032,
    kMaxBelowMin = 0x06090036,
    kGeneralError = 0x08000000,
    kCannotStore = 0x08000020,
    kLocalControl = 0x08000021,
    kDeviceState = 0x08000022,
    kNoDictionary = 0x08000023,
};

// The standard meaning of a code; empty for a code outside the table.
std::string_view SdoAbortMeaning(std::uint32_t code);
// "0x06020000: object does not exist in the object dictionary", or only the number when the code
// has no standard meaning.
std::string SdoAbortText(std::uint32_t code);

}  // namespace orvane
