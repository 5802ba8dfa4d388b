// One entry (index, sub-index) of the simulated TOVA node's object dictionary.
#pragma once

#include <cstdint>

namespace orvane::sim {

enum class TovaAccess { kReadOnly, kReadWrite, kWriteOnly };

// What the EEPROM does with an entry.
enum class TovaGroup {
    kConstant,       // fixed by the firmware, never stored
    kVolatile,       // back to its default on every reset of its area, never stored
    kCommunication,  // stored and restored with the communication parameters (0x1000..0x1FFF)
    kApplication,    // stored and restored with the application parameters
    kDelta,          // application parameters that also form the delta-change group
    kWindowLimits,   // application parameters that also form the window-limit group
    kCalibration,    // written straight through to the EEPROM, untouched by restore defaults
};

struct TovaEntry {
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
    std::uint8_t size = 1;  // bytes, 1 to 4
    TovaAccess access = TovaAccess::kReadOnly;
    TovaGroup group = TovaGroup::kConstant;
    bool isSigned = false;
    std::int64_t min = 0;  // valid range of a download, in the entry's signedness
    std::int64_t max = 0xFF;
    std::uint32_t defaultValue = 0;
    std::uint32_t value = 0;   // current value
    std::uint32_t stored = 0;  // EEPROM image
};

}  // namespace orvane::sim
