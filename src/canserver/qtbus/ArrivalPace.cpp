#include "canserver/qtbus/ArrivalPace.h"

#include <algorithm>

namespace orvane {

void ArrivalPace::Arrived(std::int64_t seconds, std::int64_t microseconds)
{
    // A frame without a receive time says nothing about the pace.
    if (seconds == 0 && microseconds == 0) return;
    const std::int64_t now = seconds * 1000000 + microseconds;
    if (!started_) {
        started_ = true;
        last_ = now;
        return;
    }
    const std::int64_t gap = std::clamp<std::int64_t>(now - last_, 0, kLongestGap);
    last_ = now;
    if (!known_) {
        known_ = true;
        averageGap_ = gap;
        return;
    }
    averageGap_ += (gap - averageGap_) / 8;
}

}  // namespace orvane
