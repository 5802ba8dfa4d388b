/*
 * Adapts the refresh interval to the share of a core spent refreshing, measured over each window
 * and then reset.
 */
#include "base/RefreshPace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

std::chrono::milliseconds RefreshPace::Interval(std::chrono::nanoseconds now)
{
    // The first call only opens a window and keeps the steady interval.
    if (!windowStart_) {
        windowStart_ = now;
        spent_ = {};
        return interval_;
    }
    const std::chrono::nanoseconds wall = now - *windowStart_;
    if (wall < std::max<std::chrono::nanoseconds>(kWindow, 2 * interval_)) return interval_;
    const double share = static_cast<double>(spent_.count()) / static_cast<double>(wall.count());
    windowStart_ = now;
    spent_ = {};
    // For example, at 250 ms with share 0.12, the square root of 0.12 / 0.03 is 2, giving 500 ms.
    // The clamp keeps the result within 250..2000 ms.
    const double next = static_cast<double>(interval_.count()) * std::sqrt(share / kBudget);
    interval_ = std::chrono::milliseconds(static_cast<std::int64_t>(
        std::clamp(next, static_cast<double>(kSteady.count()), static_cast<double>(kSlowest.count()))));
    return interval_;
}

}  // namespace orvane
