#include "device/AdcConfigWrite.h"

#include <array>
#include <cstdint>

#include "canopen/SdoClient.h"
#include "device/AdcConfigView.h"

namespace orvane {

namespace {

struct WriteStep {
    AdcList list;
    const char* failure;
};

constexpr WriteStep kWriteSteps[] = {
    {AdcList::Range, "Range not set"},
    {AdcList::Rate, "Rate not set"},
    {AdcList::Mode, "Mode not set"},
    {AdcList::Channels, "Channels not set"},
};

constexpr int kCodeSize = 1;

}  // namespace

std::optional<int>& AdcSelections::Of(AdcList list)
{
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

void WriteAdcConfiguration(SdoClient& sdo, int nodeId, const AdcSelections& selections, AdcConfigView& view,
                           std::stop_token stop)
{
    for (const WriteStep& step : kWriteSteps) {
        const std::optional<int>& position = selections.Of(step.list);
        if (!position) continue;
        const tova::Entry entry = AdcListEntry(step.list);
        const std::array<std::uint8_t, 4> code = {static_cast<std::uint8_t>(*position), 0, 0, 0};
        const SdoResult result =
            sdo.Download(nodeId, entry.index, entry.subIndex, code, kCodeSize, true, stop);
        if (stop.stop_requested()) return;
        if (!result.Ok()) view.ShowError(step.failure);
    }
}

}  // namespace orvane
