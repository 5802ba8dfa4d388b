// The recent samples of one plotted channel: a ring that drops samples older than the time span
// and, past its capacity, the oldest ones, so its memory never exceeds capacity samples whatever
// the rate. Its storage grows with use up to the capacity. Times are seconds on the plot's own clock,
// increasing.
//
// Thread rule: not guarded; the window thread owns the traces.
#pragma once

#include <cstddef>
#include <vector>

namespace orvane {

struct TracePoint {
    double time = 0.0;
    double value = 0.0;
};

class ChannelTrace {
public:
    explicit ChannelTrace(std::size_t capacity);

    // Appends a sample; one older than the newest is taken as at the newest's time.
    void Add(double time, double value);
    // Drops the samples older than time.
    void TrimBefore(double time);
    // Empties the trace and gives its storage back.
    void Clear();

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    bool Empty() const { return size_ == 0; }
    // i from 0 (oldest) to Size() - 1.
    const TracePoint& At(std::size_t i) const { return points_[(head_ + i) % points_.size()]; }
    const TracePoint& Newest() const { return At(size_ - 1); }
    // Index of the first sample at or after time (Size() when none).
    std::size_t LowerBound(double time) const;

private:
    friend std::vector<TracePoint> DecimateMinMax(const ChannelTrace&, double, double, int);

    // Room for twice as many samples, up to the capacity; the ring is laid out afresh from index 0.
    void Grow();

    std::size_t capacity_;
    // Grows with use up to capacity_, so a trace costs what it holds.
    std::vector<TracePoint> points_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Min/max decimation for drawing: the samples of [from, to] in buckets equal parts; each bucket
// with samples gives its minimum and its maximum in the order they occurred (one point when they
// are the same sample), so a line through the points covers every excursion in at most 2 x buckets
// points.
std::vector<TracePoint> DecimateMinMax(const ChannelTrace& trace, double from, double to, int buckets);

}  // namespace orvane
