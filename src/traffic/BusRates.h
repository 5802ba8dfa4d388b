// The figures of a port's status line, worked out from the BusMeter's totals sampled a few times a
// second: frames per second received and sent and the bus load over about the last second.
//
// The load is the nominal bits of the frames received and sent (see FrameBits: no stuff bits) per
// second, in percent of the bit rate; the program's own frames count, as they take the bus too.
//
// Thread rule: not guarded; one thread (the window thread) samples. Time is passed in, so tests
// need no clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "traffic/BusMeter.h"

namespace orvane {

struct BusFigures {
    double framesReceivedPerSecond = 0.0;
    double framesSentPerSecond = 0.0;
    // None while the bit rate is unknown or less than one sample interval has passed.
    std::optional<double> loadPercent;
    std::uint64_t errorFrames = 0;
    BusStatus status = BusStatus::Unknown;
};

class BusRates {
public:
    using Clock = std::chrono::steady_clock;
    // Rates are averaged over this much time (the oldest sample kept is at most this old).
    static constexpr std::chrono::milliseconds kWindow{1000};

    // Takes one sample of the totals at now and works out the figures; bitRate in bit/s, 0 when
    // unknown. Totals that went down (a new meter) start the averaging afresh.
    BusFigures Sample(const BusTotals& totals, BusStatus status, Clock::time_point now, int bitRate);

private:
    struct Point {
        Clock::time_point time;
        BusTotals totals;
    };
    std::deque<Point> points_;
};

// "Received: 1234 frames/s   Sent: 12 frames/s   Bus load: 37.5 %   Error frames: 0   Bus: ok";
// the load reads "-" while unknown.
std::string FormatBusFigures(const BusFigures& figures);

}  // namespace orvane
