// Writes the ADC configuration chosen in the window's lists to one TOVA node: for each list with a
// selection, in the order range, rate, mode, number of channels (0x2100 sub 3, 2, 4, 1), one byte
// with the size indicated (command byte 0x2F). A failed write says "Range not set", "Rate not set",
// "Mode not set" or "Channels not set" and the next one goes on; success says nothing.
//
// A stop request ends the write at once (the wait in progress with it); nothing more reaches the
// view.
//
// Thread rule: runs on the caller's thread (a worker) and blocks for each transaction.
#pragma once

#include <optional>
#include <stop_token>

#include "device/AdcConfigLists.h"

namespace orvane {

class AdcConfigView;
class SdoClient;

// The selected position of each list, taken on the window thread; nothing: no selection.
struct AdcSelections {
    std::optional<int> rate;
    std::optional<int> range;
    std::optional<int> channels;
    std::optional<int> mode;

    std::optional<int>& Of(AdcList list);
    const std::optional<int>& Of(AdcList list) const;
};

void WriteAdcConfiguration(SdoClient& sdo, int nodeId, const AdcSelections& selections, AdcConfigView& view,
                           std::stop_token stop);

}  // namespace orvane
