// The object dictionary of the TOVA analog I/O node as the parameter windows and the simulated node
// see it: indices, sub-indices, value sizes, the store/restore signatures, the calibration write
// bytes, the range codes and the markers of values not known.
//
// Thread rule: constants and pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "protocol/StoreRestore.h"

namespace orvane::tova {

// An entry: index, sub-index and value size in bytes.
struct Entry {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::uint8_t size;
};

// Analog input channels; sub-index n + 1 is channel n of the per-channel arrays.
inline constexpr int kChannels = 64;
// Sub-index that writes one value to every channel of an array.
inline constexpr std::uint8_t kAllChannels = 0xFF;
constexpr std::uint8_t ChannelSubIndex(int channel)
{
    return static_cast<std::uint8_t>(channel + 1);
}

// Identity and version.
inline constexpr Entry kDeviceType{0x1000, 0, 4};
inline constexpr Entry kSoftwareVersion{0x100A, 0, 4};
inline constexpr Entry kSoftwareVersionSuffix{0x100A, 1, 4};  // held above version 41
inline constexpr Entry kSerialNumber{0x3100, 0, 4};           // held above version 36
inline constexpr int kVersionWithSuffix = 42;
inline constexpr int kVersionWithSerial = 37;

// Store (0x1010) and restore (0x1011) by parameter group; the value is the signature text.
using orvane::kLoadSignature;
using orvane::kRestoreDefaults;
using orvane::kSaveSignature;
using orvane::kStoreParameters;
inline constexpr std::uint8_t kGroupAll = 1;
inline constexpr std::uint8_t kGroupCommunication = 2;
inline constexpr std::uint8_t kGroupApplication = 3;
inline constexpr std::uint8_t kGroupDelta = 4;         // store only; restore uses kGroupAll
inline constexpr std::uint8_t kGroupWindowLimits = 5;  // store only; restore uses kGroupAll

// ADC configuration (one byte each).
inline constexpr Entry kAdcChannelCount{0x2100, 1, 1};  // 0 to 64
inline constexpr Entry kAdcRate{0x2100, 2, 1};          // rate code 0 to 7
inline constexpr Entry kAdcRange{0x2100, 3, 1};         // range code 0 to 5
inline constexpr Entry kAdcMode{0x2100, 4, 1};          // 0 bipolar, 1 unipolar
inline constexpr Entry kAdcOptoDelay{0x2100, 0x15, 1};
inline constexpr int kRateCodes = 8;
inline constexpr int kModeCodes = 2;

// Delta thresholds and window limits (four bytes per channel, in microvolts).
inline constexpr std::uint16_t kDeltaValues = 0x6426;  // unsigned
inline constexpr std::uint16_t kUpperLimits = 0x6424;  // signed
inline constexpr std::uint16_t kLowerLimits = 0x6425;  // signed
inline constexpr std::int32_t kMaxDelta = 5000000;
inline constexpr std::int32_t kMaxLimit = 5000000;
inline constexpr Entry kDeltaModeEnable{0x2130, 0, 1};
inline constexpr Entry kWindowModeEnable{0x2140, 0, 1};
inline constexpr Entry kAnalogInterruptEnable{0x6423, 0, 1};
inline constexpr Entry kExceedCounter{0x2150, 0, 1};

// Values not known in a window's cache: -1, or one above the largest limit where limits may be
// negative.
inline constexpr std::int32_t kUnset = -1;
inline constexpr std::int32_t kUnsetLimit = kMaxLimit + 1;

// Settings held in EEPROM.
inline constexpr Entry kTransmissionType(int pdo)
{
    return {static_cast<std::uint16_t>(0x1800 + pdo), 2, 1};
}
inline constexpr Entry kEventTimer(int pdo)
{
    return {static_cast<std::uint16_t>(0x1800 + pdo), 5, 2};
}
inline constexpr Entry kLifetimeFactor{0x100D, 0, 1};
inline constexpr Entry kProducerHeartbeat{0x1017, 0, 2};
inline constexpr Entry kAdcResetAlways{0x2120, 0, 1};
inline constexpr Entry kDebounceTimer{0x2200, 0, 1};
inline constexpr Entry kDigitalOutputInitHigh{0x2300, 0, 1};
inline constexpr Entry kDacChannelCount{0x2500, 1, 1};
inline constexpr Entry kDacType{0x2500, 2, 1};
inline constexpr Entry kDacOptoDelay{0x2500, 3, 1};
inline constexpr Entry kDisableRemoteFrames{0x3200, 1, 1};
inline constexpr Entry kAutoStart{0x3200, 2, 1};
inline constexpr Entry kBusOffRetries{0x3200, 3, 1};
inline constexpr Entry kDigitalInterruptEnable{0x6005, 0, 1};
inline constexpr Entry kDigitalInterruptMask1{0x6006, 1, 1};
inline constexpr Entry kDigitalInterruptMask2{0x6006, 2, 1};
inline constexpr Entry kFilterMaskOutputs2{0x6208, 2, 1};

// ADC ranges. The range code is the position in the range list; calibration entries follow the
// column order 25mV, 55mV, 100mV, 1V, 2.5V, 5V.
inline constexpr int kRangeCodes = 6;
inline constexpr std::array<std::string_view, kRangeCodes> kRangeNames = {"100mV", "55mV", "25mV",
                                                                          "1V",    "5V",   "2.5V"};
inline constexpr std::array<int, kRangeCodes> kRangeColumn = {2, 1, 0, 3, 5, 4};  // by range code

// Calibration constants: four per range (sub-index 1 to 4), an erase entry per range, and the write
// enable that must precede every constant write and every erase.
inline constexpr std::uint16_t kCalibrationConstants = 0x2B00;  // + column
inline constexpr std::uint16_t kCalibrationErase = 0x2C00;      // + column
inline constexpr int kConstantsPerRange = 4;
inline constexpr Entry kCalibrationWriteEnable{0x2D00, 0, 1};
inline constexpr std::uint8_t kWriteEnableByte = 0xA5;
inline constexpr std::uint8_t kEraseByte = 0xEE;

constexpr std::uint16_t CalibrationConstantsIndex(int rangeCode)
{
    return static_cast<std::uint16_t>(kCalibrationConstants + kRangeColumn[rangeCode]);
}
constexpr std::uint16_t CalibrationEraseIndex(int rangeCode)
{
    return static_cast<std::uint16_t>(kCalibrationErase + kRangeColumn[rangeCode]);
}

}  // namespace orvane::tova
