/*
 * Compares each active channel's sample with its window limits on every scan, and adds the
 * channels that newly left their window to the exceed counter 0x2150, which saturates.
 */
#include "sim/TovaExceedMonitor.h"

#include <cstdint>

namespace orvane::sim {

namespace {
constexpr std::uint32_t kCounterMax = 255;
}

std::bitset<64> TovaExceedMonitor::Update(const std::vector<TovaSample>& analog, TovaObjectDictionary& od)
{
    std::bitset<64> left;
    // With window mode off, every channel counts as inside, so a channel already outside counts
    // once window mode is enabled again.
    if (od.Value(0x2140, 0) == 0) {
        outside_.reset();
        return left;
    }
    std::bitset<64> now;
    for (std::size_t ch = 0; ch < analog.size() && ch < now.size(); ++ch) {
        const auto sub = static_cast<std::uint8_t>(ch + 1);
        const std::int32_t v = analog[ch].microvolts;
        now[ch] = v > od.SignedValue(0x6424, sub) || v < od.SignedValue(0x6425, sub);
    }
    // A channel counts only if it is outside now and was inside on the previous scan.
    left = now & ~outside_;
    outside_ = now;
    const std::uint32_t counter = od.Value(0x2150, 0) + static_cast<std::uint32_t>(left.count());
    od.Set(0x2150, 0, counter > kCounterMax ? kCounterMax : counter);
    return left;
}

}  // namespace orvane::sim
