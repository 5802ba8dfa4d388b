// Reads the ADC configuration, the software version and the serial number of one TOVA node, one
// SDO upload at a time, and reports each result to the view as soon as it is known:
//
//   1. range, rate, mode, number of channels (0x2100 sub 3, 2, 4, 1): the list shows the code;
//      a failure says "Range could not be read" (and so on) and leaves the list as it is;
//   2. software version (0x100A sub 0); a failure says "SW Version could not be read.\nSerial
//      number read aborted", shows "<Unknown>" and goes to 5;
//   3. above version 41 the build digits (0x100A sub 1) join the firmware text when they can be
//      read;
//   4. above version 36 the serial number (0x3100 sub 0), or "Serial Number could not be read" and
//      "<Unknown>"; the store-only groups are enabled above version 41; the read ends;
//   5. no serial number in this version: "<Not held in version>", store-only groups disabled.
//
// A stop request ends the read at once (the wait in progress with it); nothing more reaches the
// view.
//
// Thread rule: runs on the caller's thread (a worker) and blocks for each transaction.
#pragma once

#include <stop_token>

namespace orvane {

class AdcConfigView;
class SdoClient;

void ReadAdcConfiguration(SdoClient& sdo, int nodeId, AdcConfigView& view, std::stop_token stop);

}  // namespace orvane
