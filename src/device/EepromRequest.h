// "Invalidate" and "Save" of the configuration window: restore a parameter group's defaults
// (0x1011, "load") or store it in EEPROM (0x1010, "save"), four bytes with the size indicated
// (command byte 0x23), at the group's restore or store sub-index (device/EepromGroups.h). The
// result is the node's answer; nothing when a stop request ended the wait.
//
// Thread rule: runs on the caller's thread (a worker) and blocks for the transaction.
#pragma once

#include <optional>
#include <stop_token>

#include "canopen/SdoClient.h"
#include "device/EepromGroups.h"

namespace orvane {

std::optional<SdoResult> RestoreDefaults(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                         std::stop_token stop);
std::optional<SdoResult> StoreParameters(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                         std::stop_token stop);

}  // namespace orvane
