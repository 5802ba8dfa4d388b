/*
 * Builds the list of configuration entries once. MakeEntries appends the four ADC lists in write
 * order, then the writable items of the delta, window-limit and EEPROM tables through AddTable,
 * then the calibration constants; ConfigEntries keeps the result in a static. An entry's position
 * in that list is its index in a configuration's values. FindConfigEntry finds that position by
 * section and key, while SectionName and SectionNamed map sections to their file names.
 */
#include "device/NodeConfigEntries.h"

#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "device/DeltaValuesTable.h"
#include "device/EepromValuesTable.h"
#include "device/WindowLimitsTable.h"

namespace orvane {

namespace {

// Indexed by the ConfigSection value, so the names must stay in the enum's order.
constexpr std::array<std::string_view, 6> kSectionNames = {"adc",         "delta",  "upper-limit",
                                                           "lower-limit", "eeprom", "calibration"};

// The keys of the EEPROM window's items, in its table order; empty for the read-only one.
constexpr std::array<std::string_view, kEepromItemCount> kEepromKeys = {
    "tpdo1-transmission-type",
    "tpdo1-event-timer",
    "tpdo2-transmission-type",
    "tpdo2-event-timer",
    "tpdo3-transmission-type",
    "tpdo3-event-timer",
    "lifetime-factor",
    "producer-heartbeat-time",
    "adc-reset-calibrate-always",
    "debounce-timer",
    "digital-output-init-high",
    "dac-type-max525",
    "disable-remote-frames",
    "enable-auto-start",
    "bus-off-retry-counter",
    "global-digital-interrupt-enable",
    "digital-interrupt-mask-1-8",
    "digital-interrupt-mask-9-16",
    "filter-mask-outputs-9-16",
    "adc-opto-coupler-delay",
    "",
    "dac-opto-coupler-delay",
};

// Channel 5 gives "ch05": at least two digits, padded with zeros.
std::string ChannelKey(int channel)
{
    char key[8];
    std::snprintf(key, sizeof key, "ch%02d", channel);
    return key;
}

// Mode breaks out of the switch to the final return, which also covers any value outside the four.
std::string_view AdcKey(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return "rate";
        case AdcList::Range:
            return "range";
        case AdcList::Channels:
            return "channels";
        case AdcList::Mode:
            break;
    }
    return "mode";
}

// Adds one entry per writable item, in table order. Section and key come from the item's position
// i, and the range from its kind. Read-only items are skipped, so the EEPROM table's DAC channel
// count never becomes an entry and its empty key is never used.
void AddTable(std::vector<ConfigEntry>& entries, const ParameterTable& table,
              ConfigSection (*sectionOf)(std::size_t), std::string (*keyOf)(std::size_t))
{
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        const ParameterItem& item = table.items[i];
        if (item.readOnly) continue;
        entries.push_back({sectionOf(i), keyOf(i), item, RangeOf(item.kind), &table, std::nullopt});
    }
}

std::vector<ConfigEntry> MakeEntries()
{
    std::vector<ConfigEntry> entries;
    // The order the window writes them in: range, rate, mode, channels.
    for (AdcList list : {AdcList::Range, AdcList::Rate, AdcList::Mode, AdcList::Channels}) {
        const tova::Entry entry = AdcListEntry(list);
        // A list of n choices accepts codes 0 to n - 1, the choice's position in the list; a list
        // of 8 rates gives 0..7.
        const int last = static_cast<int>(AdcListEntries(list).size()) - 1;
        // Stored as an 8-bit item with no table; adcList marks it to be read and written as the
        // ADC window does.
        entries.push_back({ConfigSection::Adc,
                           std::string(AdcKey(list)),
                           {entry.index, entry.subIndex, ItemKind::Unsigned8, false},
                           {0, last},
                           nullptr,
                           list});
    }
    AddTable(
        entries, DeltaValuesTable(), [](std::size_t) { return ConfigSection::Delta; },
        [](std::size_t i) { return ChannelKey(static_cast<int>(i)); });
    // The window-limit table alternates upper and lower limits per channel: position 10 is
    // upper-limit ch05 and position 11 is lower-limit ch05.
    AddTable(
        entries, WindowLimitsTable(),
        [](std::size_t i) { return i % 2 == 0 ? ConfigSection::UpperLimit : ConfigSection::LowerLimit; },
        [](std::size_t i) { return ChannelKey(static_cast<int>(i / 2)); });
    // Keys come by table position; position 20, the read-only DAC channel count, is skipped by
    // AddTable.
    AddTable(
        entries, EepromValuesTable(), [](std::size_t) { return ConfigSection::Eeprom; },
        [](std::size_t i) { return std::string(kEepromKeys[i]); });
    // "100mV #1": constant 1 of the 100mV range; ranges in range-code order.
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        // Rows 1 to kConstantsPerRange serve as sub-indexes of the range's calibration object.
        for (int row = 1; row <= tova::kConstantsPerRange; ++row) {
            ConfigEntry entry;
            entry.section = ConfigSection::Calibration;
            entry.key = std::string(tova::kRangeNames[code]) + " #" + std::to_string(row);
            entry.item = {tova::CalibrationConstantsIndex(code), static_cast<std::uint8_t>(row),
                          ItemKind::Limit, false};
            // Calibration constants accept any signed 32-bit value.
            entry.range = {std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max()};
            entry.calibration = true;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace

std::string ConfigEntry::Name() const
{
    return std::string(SectionName(section)) + "." + key;
}

std::span<const ConfigEntry> ConfigEntries()
{
    // Built on the first call and kept, so returned spans and positions stay valid for the life of
    // the program.
    static const std::vector<ConfigEntry> entries = MakeEntries();
    return entries;
}

std::string_view SectionName(ConfigSection section)
{
    return kSectionNames[static_cast<std::size_t>(section)];
}

std::optional<ConfigSection> SectionNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kSectionNames.size(); ++i) {
        if (kSectionNames[i] == name) return static_cast<ConfigSection>(i);
    }
    return std::nullopt;
}

std::optional<std::size_t> FindConfigEntry(ConfigSection section, std::string_view key)
{
    const std::span<const ConfigEntry> entries = ConfigEntries();
    // A linear search; the first entry with this section and key wins.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].section == section && entries[i].key == key) return i;
    }
    return std::nullopt;
}

}  // namespace orvane
