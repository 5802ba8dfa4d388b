// Writes the ADC configuration chosen in the window's lists to one TOVA node: for each list with a
// selection, in the order range, rate, mode, number of channels (0x2100 sub 3, 2, 4, 1), one byte
// with the size indicated (command byte 0x2F). A failed write does not end the others; each
// write's result is handed on as soon as it is known.
//
// A stop request ends the write at once (the wait in progress with it); nothing more is handed on.
//
// Thread rule: runs on the caller's thread (a worker) and blocks for each transaction; report is
// called on that thread.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include "canopen/SdoClient.h"
#include "device/AdcConfigLists.h"

namespace orvane {

// The selected position of each list, taken on the window thread; nothing: no selection.
struct AdcSelections {
    std::optional<int> rate;
    std::optional<int> range;
    std::optional<int> channels;
    std::optional<int> mode;

    std::optional<int>& Of(AdcList list);
    const std::optional<int>& Of(AdcList list) const;
};

// One list's write.
struct AdcListWrite {
    AdcList list = AdcList::Range;
    SdoResult result;
};

using AdcWriteReport = std::function<void(const AdcListWrite& write)>;

// One list's code (its position) written to the node.
SdoResult WriteAdcList(SdoClient& sdo, int nodeId, AdcList list, int position, std::stop_token stop);

void WriteAdcConfiguration(SdoClient& sdo, int nodeId, const AdcSelections& selections, std::stop_token stop,
                           const AdcWriteReport& report);

}  // namespace orvane
