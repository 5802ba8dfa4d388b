// The communication objects every CANopen node may have (CiA 301), as a device description: what
// the program shows and reads for a node when no EDS file describes it.
//
// It holds 0x1000..0x1018, the SDO server parameter 0x1200, the first four receive and transmit
// PDOs' communication and mapping parameters (0x1400..0x1403, 0x1600..0x1603, 0x1800..0x1803,
// 0x1A00..0x1A03) and nothing of a device profile or a maker. Default values are given only where
// CiA 301 fixes them (the pre-defined connection set's COB-IDs as $NODEID expressions, the times
// that are off until set); what varies from device to device has none.
//
// Thread rule: built once on first use (a function-local static) and only read afterwards;
// callable from any thread.
#pragma once

#include <string>

#include "dictionary/DeviceDescription.h"

namespace orvane::dictionary {

const DeviceDescription& CommunicationProfile();

// The EDS text the description is read from.
std::string CommunicationProfileEdsText();

}  // namespace orvane::dictionary
