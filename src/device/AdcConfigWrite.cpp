/*
 * Writes each selected list's position to the node as a one-byte SDO download, in a fixed order.
 * Lists without a selection are skipped, each result is reported, and a stop ends the loop.
 */
#include "device/AdcConfigWrite.h"

#include <array>
#include <cstdint>

namespace orvane {

namespace {

constexpr AdcList kWriteOrder[] = {AdcList::Range, AdcList::Rate, AdcList::Mode, AdcList::Channels};

constexpr int kCodeSize = 1;

}  // namespace

std::optional<int>& AdcSelections::Of(AdcList list)
{
    // Reuses the const overload's switch; the reference it returns names a member of this
    // non-const object.
    return const_cast<std::optional<int>&>(static_cast<const AdcSelections&>(*this).Of(list));
}

const std::optional<int>& AdcSelections::Of(AdcList list) const
{
    switch (list) {
        case AdcList::Rate:
            return rate;
        case AdcList::Range:
            return range;
        case AdcList::Channels:
            return channels;
        case AdcList::Mode:
            break;
    }
    return mode;
}

SdoResult WriteAdcList(SdoClient& sdo, int nodeId, AdcList list, int position, std::stop_token stop)
{
    const tova::Entry entry = AdcListEntry(list);
    // The position is the byte written. For example, position 3 becomes {3, 0, 0, 0} with size 1,
    // so only the first byte counts.
    const std::array<std::uint8_t, 4> code = {static_cast<std::uint8_t>(position), 0, 0, 0};
    return sdo.Download(nodeId, entry.index, entry.subIndex, code, kCodeSize, true, std::move(stop));
}

void WriteAdcConfiguration(SdoClient& sdo, int nodeId, const AdcSelections& selections, std::stop_token stop,
                           const AdcWriteReport& report)
{
    for (AdcList list : kWriteOrder) {
        const std::optional<int>& position = selections.Of(list);
        if (!position) continue;
        const SdoResult result = WriteAdcList(sdo, nodeId, list, *position, stop);
        // The result of the write that was in progress when the stop came is not reported.
        if (stop.stop_requested()) return;
        if (report) report({list, result});
    }
}

}  // namespace orvane
