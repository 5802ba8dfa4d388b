// The entries of a TOVA node that a node configuration file holds, in the order they are read and
// written: the ADC configuration (the four lists of the "TOVA Configuration" window), the 64 delta
// thresholds, the 128 window limits and the 21 writable settings of the "Values held in EEPROM"
// window, and, only where asked for, the 24 ADC calibration constants (four per range, the ranges
// in range-code order). Each entry names its section and key in the file ("delta" / "ch05"), its object
// dictionary entry, the values it may hold and how it is read and written: the rules are those of
// the window that shows it (the item tables, AdcConfigLists), never copies of them.
//
// Not here: the exceed counter (0x2150), which the node counts up itself and which is no setting,
// and "Number of DAC Channels:" (read only), which the file keeps among the node's identity.
//
// Thread rule: constant data; read from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/AdcConfigLists.h"
#include "device/ParameterItem.h"
#include "device/ParameterTable.h"

namespace orvane {

enum class ConfigSection { Adc, Delta, UpperLimit, LowerLimit, Eeprom, Calibration };

struct ConfigEntry {
    ConfigSection section = ConfigSection::Adc;
    std::string key;     // within the section: "range", "ch05", "debounce-timer"
    ParameterItem item;  // index, sub-index, kind (bytes of a write)
    ValueRange range;    // what the file may hold
    // The window table whose rules decode its answers and send its writes; none for an ADC list.
    const ParameterTable* table = nullptr;
    std::optional<AdcList> adcList;  // an ADC list: read and written as its window does
    // A calibration constant: signed 32 bits, written without size indication, each write after
    // the write enable (0xA5 to 0x2D00); it cannot be undone on the node.
    bool calibration = false;
    // "delta.ch05": how reports and differences name the entry.
    std::string Name() const;
};

// Every entry, in file and transfer order.
std::span<const ConfigEntry> ConfigEntries();
// The section's name in the file: "adc", "delta", "upper-limit", "lower-limit", "eeprom",
// "calibration".
std::string_view SectionName(ConfigSection section);
// The position of section.key in ConfigEntries(), or nothing.
std::optional<std::size_t> FindConfigEntry(ConfigSection section, std::string_view key);
std::optional<ConfigSection> SectionNamed(std::string_view name);

}  // namespace orvane
