/*
 * Converts a frame time given as Unix seconds and microseconds into the program's 100 ns tick
 * stamp, using the current time when the time is zero.
 */
#include "canserver/qtbus/FrameStamp.h"

#include "traffic/CanFrame.h"

namespace orvane {

std::uint64_t StampFromUnixTime(std::int64_t seconds, std::int64_t microseconds)
{
    if (seconds == 0 && microseconds == 0) return CurrentTimeStamp();
    // Each microsecond is ten ticks, and a negative sum (a time before 1601) is clamped to 0
    // below.
    const std::int64_t ticks = (seconds + static_cast<std::int64_t>(kEpochDelta1601Seconds)) *
                                   static_cast<std::int64_t>(kTicksPerSecond) +
                               microseconds * 10;
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

}  // namespace orvane
