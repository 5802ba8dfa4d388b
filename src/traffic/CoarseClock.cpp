#include "traffic/CoarseClock.h"

#include <time.h>

namespace orvane {

std::chrono::steady_clock::time_point CoarseSteadyNow()
{
    timespec now{};
    // steady_clock is CLOCK_MONOTONIC; its coarse reading shares the scale.
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return std::chrono::steady_clock::now();
    const auto since = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

}  // namespace orvane
