// How closely frames follow each other, from their kernel receive times: a moving average of the
// gaps between arrivals, weighted 1/8 to the newest. Receive times, not delivery times, so that
// gathering frames before delivering them does not change the figure.
//
// Thread rule: not guarded; used by one thread.
#pragma once

#include <cstdint>

namespace orvane {

class ArrivalPace {
public:
    // Frames closer than this on average (400 frames/s and more) make a busy bus, where letting
    // frames gather before a wake takes several at once.
    static constexpr std::int64_t kBusyGapMicroseconds = 2500;

    void Arrived(std::int64_t seconds, std::int64_t microseconds);
    bool Busy() const { return known_ && averageGap_ < kBusyGapMicroseconds; }
    // The average gap between frames (0 until two frames have come).
    std::int64_t AverageGapMicroseconds() const { return known_ ? averageGap_ : 0; }

private:
    // A gap longer than this counts as this much: one pause must not hide a flood for long.
    static constexpr std::int64_t kLongestGap = 100000;

    bool started_ = false;
    bool known_ = false;
    std::int64_t last_ = 0;
    std::int64_t averageGap_ = 0;
};

}  // namespace orvane
