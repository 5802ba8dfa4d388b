// The "Values held in EEPROM" window's table of 22 settings, in the order of reading and writing.
// Answers are decoded by the size they report; writes send 1 byte (check boxes, 8-bit items) or 2
// (16-bit items) without size indication (0x22); "Number of DAC Channels:" is read only. Unset is
// -1.
//
// Thread rule: constant data.
#pragma once

#include <cstddef>

#include "device/ParameterTable.h"

namespace orvane {

const ParameterTable& EepromValuesTable();

// Positions in the table.
enum EepromItem : std::size_t {
    kTpdo1TransmissionType,
    kTpdo1EventTimer,
    kTpdo2TransmissionType,
    kTpdo2EventTimer,
    kTpdo3TransmissionType,
    kTpdo3EventTimer,
    kLifetimeFactorItem,
    kProducerHeartbeatItem,
    kAdcResetAlwaysItem,
    kDebounceTimerItem,
    kDigitalOutputInitHighItem,
    kDacTypeItem,
    kDisableRemoteFramesItem,
    kAutoStartItem,
    kBusOffRetriesItem,
    kDigitalInterruptEnableItem,
    kDigitalInterruptMask1Item,
    kDigitalInterruptMask2Item,
    kFilterMaskOutputs2Item,
    kAdcOptoDelayItem,
    kDacChannelCountItem,
    kDacOptoDelayItem,
    kEepromItemCount
};

}  // namespace orvane
