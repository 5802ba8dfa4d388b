// The object dictionary of a simulated TOVA node: current values, access and range checks, and the
// EEPROM image behind store, restore defaults and reload.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/SdoAbortCode.h"
#include "sim/TovaEntry.h"

namespace orvane::sim {

// Parameter sets of store (0x1010 sub 1..5) and restore defaults (0x1011 sub 1..3).
enum class TovaParamSet { kAll, kCommunication, kApplication, kDelta, kWindowLimits };

class TovaObjectDictionary {
public:
    explicit TovaObjectDictionary(std::vector<TovaEntry> entries);

    const TovaEntry* Find(std::uint16_t index, std::uint8_t sub) const;
    bool HasObject(std::uint16_t index) const;

    // Where an upload of the entry stops: no object, no sub-index, write-only, or kNone.
    SdoAbortCode CheckUpload(std::uint16_t index, std::uint8_t sub) const;
    // Where a download stops: no object, no sub-index, read-only, length (size 0 = not indicated,
    // the entry's own size is taken), value range, or kNone. value holds the downloaded bytes
    // little-endian; bytes beyond the size are ignored.
    SdoAbortCode CheckDownload(std::uint16_t index, std::uint8_t sub, std::uint32_t value, int size) const;

    // Value of an existing entry (0 for an unknown one), masked to the entry's size.
    std::uint32_t Value(std::uint16_t index, std::uint8_t sub) const;
    std::int32_t SignedValue(std::uint16_t index, std::uint8_t sub) const;
    // Sets the current value without checks (calibration entries write through to the EEPROM).
    void Set(std::uint16_t index, std::uint8_t sub, std::uint32_t value);

    // EEPROM: copy current values of the set into the image.
    void Store(TovaParamSet set);
    // EEPROM: put the defaults of the set into the image; current values stay until the next reload.
    void RestoreDefaults(TovaParamSet set);
    // Reset: current values of the set come back from the image, volatile entries of its area to
    // their defaults. Only kAll (reset node) and kCommunication (reset communication) are used.
    void Reload(TovaParamSet set);

private:
    TovaEntry* FindMutable(std::uint16_t index, std::uint8_t sub);

    std::vector<TovaEntry> entries_;  // sorted by (index, sub)
};

}  // namespace orvane::sim
