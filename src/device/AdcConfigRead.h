// Reads the ADC configuration, the software version and the serial number of one TOVA node, one
// SDO upload at a time, and hands each step's result on as soon as it is known, in this order:
//
//   1. range, rate, mode, number of channels (0x2100 sub 3, 2, 4, 1): one AdcListRead each; a
//      failed one does not end the read;
//   2. the software version (0x100A sub 0) and, above version 41, the build digits (0x100A sub 1):
//      one FirmwareRead;
//   3. above version 36 the serial number (0x3100 sub 0): one SerialRead with its result; for an
//      older version, or one that could not be read, a SerialRead without any. The read ends.
//
// A stop request ends the read at once (the wait in progress with it); nothing more is handed on.
//
// Thread rule: runs on the caller's thread (a worker) and blocks for each transaction; report is
// called on that thread.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "canopen/SdoClient.h"
#include "device/AdcConfigLists.h"

namespace orvane {

// One list's upload.
struct AdcListRead {
    AdcList list = AdcList::Range;
    SdoResult result;
    // The position that shows the code read; nothing when the upload failed or the list does not
    // hold the code.
    std::optional<int> Position() const;
};

// The software version's upload and, when that version holds them, the build digits'.
struct FirmwareRead {
    SdoResult version;
    std::optional<SdoResult> build;  // asked for above version 41 only
    // "V142-0123": the version text, with the build digits when they could be read; nothing when
    // the version could not be read.
    std::optional<std::string> Text() const;
    // The version number; 0 when the version could not be read.
    int Number() const;
};

// The serial number's upload, the last step.
struct SerialRead {
    std::optional<SdoResult> serial;  // nothing: this version holds none, or it is not known
    // Whether the firmware stores the delta-change and limit groups on their own.
    bool storeOnlyGroups = false;
    // The serial number; nothing when none was read.
    std::optional<std::string> Text() const;
};

using AdcReadStep = std::variant<AdcListRead, FirmwareRead, SerialRead>;
using AdcReadReport = std::function<void(const AdcReadStep& step)>;

void ReadAdcConfiguration(SdoClient& sdo, int nodeId, std::stop_token stop, const AdcReadReport& report);

}  // namespace orvane
