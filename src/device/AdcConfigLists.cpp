/*
 * Builds the texts and the node entries of the four ADC lists. A list's position equals the code
 * it stands for, so AdcListPosition only has to check a code against the entry count.
 */
#include "device/AdcConfigLists.h"

#include <string_view>

namespace orvane {

namespace {

// Indexed by rate code; the array size ties the entry count to tova::kRateCodes.
constexpr std::array<std::string_view, tova::kRateCodes> kRateEntries = {
    "15.0Hz (0)",  "30.0Hz (1)", "61.6Hz (2)", "84.5Hz (3)",
    "101.1Hz (4)", "1.88Hz (5)", "3.76Hz (6)", "7.51Hz (7)"};
constexpr std::array<std::string_view, tova::kModeCodes> kModeEntries = {"Bipolar (0)", "Unipolar (1)"};

template <std::size_t N>
std::vector<std::string> Texts(const std::array<std::string_view, N>& entries)
{
    return {entries.begin(), entries.end()};
}

// "100mV (0)": the range's name and its code.
std::vector<std::string> RangeEntries()
{
    std::vector<std::string> entries;
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        // Each entry is the name from tova::kRangeNames followed by its code, so position and code
        // stay the same number.
        entries.push_back(std::string(tova::kRangeNames[code]) + " (" + std::to_string(code) + ")");
    }
    return entries;
}

std::vector<std::string> ChannelEntries()
{
    std::vector<std::string> entries;
    // The bound is inclusive: the entries run from 0 through tova::kChannels, one more entry than
    // kChannels.
    for (int count = 0; count <= tova::kChannels; ++count) entries.push_back(std::to_string(count));
    return entries;
}

}  // namespace

std::string AdcListLabel(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return "ADC Conversion Rate:";
        case AdcList::Range:
            return "ADC Range:";
        case AdcList::Channels:
            return "Number of ADC Channels:";
        case AdcList::Mode:
            return "ADC Mode:";
    }
    // Reached only for a value outside the enumerators, which gets an empty result; the two
    // switches below do the same.
    return {};
}

std::vector<std::string> AdcListEntries(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return Texts(kRateEntries);
        case AdcList::Range:
            return RangeEntries();
        case AdcList::Channels:
            return ChannelEntries();
        case AdcList::Mode:
            return Texts(kModeEntries);
    }
    return {};
}

tova::Entry AdcListEntry(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return tova::kAdcRate;
        case AdcList::Range:
            return tova::kAdcRange;
        case AdcList::Channels:
            return tova::kAdcChannelCount;
        case AdcList::Mode:
            return tova::kAdcMode;
    }
    return {};
}

std::optional<int> AdcListPosition(AdcList list, std::uint32_t code)
{
    // Builds the whole list just to count it. For example, Mode has 2 entries, so code 1 gives
    // position 1 and code 2 gives nothing.
    if (code >= AdcListEntries(list).size()) return std::nullopt;
    return static_cast<int>(code);
}

}  // namespace orvane
