/*
 * Finds the bit-rate entry for a rate text by exact comparison, so "125 kbit/s" finds none.
 */
#include "setup/BitRateChoices.h"

namespace orvane {

std::optional<int> BitRateEntryIndex(std::string_view rate)
{
    for (std::size_t i = 0; i < kBitRateEntries.size(); ++i) {
        if (kBitRateEntries[i].rate == rate) return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace orvane
