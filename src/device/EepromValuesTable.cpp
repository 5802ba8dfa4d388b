/*
 * Defines the EEPROM window's table. kItems lists its 22 items in EepromItem order, so each
 * enumerator is its item's position. EepromValuesTable wraps them with the unset marker, a range
 * of 0 to the largest int32, the all-parameters group and the window's message texts, in one
 * static built on first use.
 */
#include "device/EepromValuesTable.h"

#include <array>
#include <limits>

namespace orvane {

namespace {

// Copies the entry's index and sub-index; an item is writable unless readOnly is passed.
constexpr ParameterItem Item(tova::Entry entry, ItemKind kind, bool readOnly = false)
{
    return {entry.index, entry.subIndex, kind, readOnly};
}

// The order must follow EepromItem. The transmission type and event timer of TPDO n take entry
// argument n - 1, so kTpdo1TransmissionType is kTransmissionType(0). Only the DAC channel count is
// marked read only.
constexpr std::array<ParameterItem, kEepromItemCount> kItems = {
    Item(tova::kTransmissionType(0), ItemKind::Unsigned8),
    Item(tova::kEventTimer(0), ItemKind::Unsigned16),
    Item(tova::kTransmissionType(1), ItemKind::Unsigned8),
    Item(tova::kEventTimer(1), ItemKind::Unsigned16),
    Item(tova::kTransmissionType(2), ItemKind::Unsigned8),
    Item(tova::kEventTimer(2), ItemKind::Unsigned16),
    Item(tova::kLifetimeFactor, ItemKind::Unsigned8),
    Item(tova::kProducerHeartbeat, ItemKind::Unsigned16),
    Item(tova::kAdcResetAlways, ItemKind::CheckBox),
    Item(tova::kDebounceTimer, ItemKind::Unsigned8),
    Item(tova::kDigitalOutputInitHigh, ItemKind::CheckBox),
    Item(tova::kDacType, ItemKind::CheckBox),
    Item(tova::kDisableRemoteFrames, ItemKind::CheckBox),
    Item(tova::kAutoStart, ItemKind::Unsigned8),
    Item(tova::kBusOffRetries, ItemKind::Unsigned8),
    Item(tova::kDigitalInterruptEnable, ItemKind::CheckBox),
    Item(tova::kDigitalInterruptMask1, ItemKind::Unsigned8),
    Item(tova::kDigitalInterruptMask2, ItemKind::Unsigned8),
    Item(tova::kFilterMaskOutputs2, ItemKind::Unsigned8),
    Item(tova::kAdcOptoDelay, ItemKind::Unsigned8),
    Item(tova::kDacChannelCount, ItemKind::Unsigned8, true),
    Item(tova::kDacOptoDelay, ItemKind::Unsigned8),
};

}  // namespace

const ParameterTable& EepromValuesTable()
{
    // Differs from the delta table only in its items, the first flag (true here), the group and
    // the texts.
    static const ParameterTable table{
        kItems,
        tova::kUnset,
        {0, std::numeric_limits<std::int32_t>::max()},
        true,
        false,
        tova::kGroupAll,
        {
            "All  values have been successfully read from the TOVA",
            "All values have successfully been written to the TOVA",
            "This will replace the values of all changed fields\nDo you wish to continue?",
            "This will save ALL parameters currently set in the TOVA to the EEPROM\n(including deltas, "
            "window "
            "limits and ADC configuration)\nDo you wish to continue?",
            "Configuration saved successfully",
            "Configuration save failure",
        },
    };
    return table;
}

}  // namespace orvane
