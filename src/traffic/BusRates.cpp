/*
 * Turns successive BusMeter totals into per-second rates and a bus load. Sample keeps a deque of
 * time-stamped totals covering about one window, and each figure is the difference between the
 * newest and the oldest kept sample divided by the time between them. FormatBusFigures turns the
 * result into one status line.
 */
#include "traffic/BusRates.h"

#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

bool WentDown(const BusTotals& later, const BusTotals& earlier)
{
    return later.framesReceived < earlier.framesReceived || later.framesSent < earlier.framesSent ||
           later.bitsReceived < earlier.bitsReceived || later.bitsSent < earlier.bitsSent;
}

double PerSecond(std::uint64_t later, std::uint64_t earlier, double seconds)
{
    return static_cast<double>(later - earlier) / seconds;
}

}  // namespace

BusFigures BusRates::Sample(const BusTotals& totals, BusStatus status, Clock::time_point now, int bitRate)
{
    // A restarted meter or a clock reading earlier than the last sample would make the differences
    // below wrap or the time negative, so averaging starts over from this sample.
    if (!points_.empty() && (WentDown(totals, points_.back().totals) || now < points_.back().time))
        points_.clear();
    points_.push_back({now, totals});
    // Keep the newest sample that is at least a window old as the start of the average.
    while (points_.size() > 2 && now - points_[1].time >= kWindow) points_.pop_front();

    BusFigures figures;
    figures.errorFrames = totals.errorFrames;
    figures.status = status;
    const Point& first = points_.front();
    const double seconds = std::chrono::duration<double>(now - first.time).count();
    // With a single sample, as on the first call or right after a restart, the rates stay 0 and
    // the load stays empty.
    if (points_.size() < 2 || seconds <= 0.0) return figures;
    figures.framesReceivedPerSecond = PerSecond(totals.framesReceived, first.totals.framesReceived, seconds);
    figures.framesSentPerSecond = PerSecond(totals.framesSent, first.totals.framesSent, seconds);
    if (bitRate > 0) {
        const double bits = static_cast<double>((totals.bitsReceived - first.totals.bitsReceived) +
                                                (totals.bitsSent - first.totals.bitsSent));
        // Both directions share the bus: 50000 bits in 1 s at 125000 bit/s gives 40 %.
        figures.loadPercent = 100.0 * bits / seconds / bitRate;
    }
    return figures;
}

std::string FormatBusFigures(const BusFigures& figures)
{
    char load[32] = "-";
    // The error count is a running total, not a rate; rates are rounded to whole frames.
    if (figures.loadPercent) std::snprintf(load, sizeof load, "%.1f %%", *figures.loadPercent);
    char text[200];
    std::snprintf(
        text, sizeof text,
        "Received: %.0f frames/s   Sent: %.0f frames/s   Bus load: %s   Error frames: %llu   Bus: %s",
        std::round(figures.framesReceivedPerSecond), std::round(figures.framesSentPerSecond), load,
        static_cast<unsigned long long>(figures.errorFrames), BusStatusText(figures.status).c_str());
    return text;
}

}  // namespace orvane
