/*
 * Keeps a channel's samples in a ring vector that starts empty, grows to 64 and then by doubling
 * up to the capacity, and once full overwrites the oldest. Add keeps times non-decreasing, which
 * lets LowerBound binary-search by time and DecimateMinMax walk the ring once from that point,
 * giving at most two points per bucket.
 */
#include "device/ChannelTrace.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr std::size_t kFirstStorage = 64;

}  // namespace

// A capacity of 0 is taken as 1, so a grown ring always has room.
ChannelTrace::ChannelTrace(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void ChannelTrace::Grow()
{
    // With capacity 100 the storage goes 0, 64, 100, never past capacity_.
    std::vector<TracePoint> points(std::min(capacity_, std::max(kFirstStorage, 2 * points_.size())));
    // Oldest to newest are copied to index 0 onward, so head_ can restart at 0.
    for (std::size_t i = 0; i < size_; ++i) points[i] = At(i);
    points_ = std::move(points);
    head_ = 0;
}

void ChannelTrace::Add(double time, double value)
{
    // Clamping keeps times non-decreasing, which LowerBound and DecimateMinMax rely on.
    if (size_ > 0) time = std::max(time, Newest().time);
    if (size_ == points_.size() && points_.size() < capacity_) Grow();
    // At capacity the oldest is dropped by advancing head_, and the new sample takes its slot.
    if (size_ == points_.size()) {
        head_ = (head_ + 1) % points_.size();
        --size_;
    }
    points_[(head_ + size_) % points_.size()] = {time, value};
    ++size_;
}

void ChannelTrace::TrimBefore(double time)
{
    while (size_ > 0 && At(0).time < time) {
        head_ = (head_ + 1) % points_.size();
        --size_;
    }
}

void ChannelTrace::Clear()
{
    points_ = {};
    head_ = 0;
    size_ = 0;
}

std::size_t ChannelTrace::LowerBound(double time) const
{
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (At(mid).time < time) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// One pass over the samples in storage order (no division or modulo per sample): each bucket ends
// where the next one's start time is reached.
std::vector<TracePoint> DecimateMinMax(const ChannelTrace& trace, double from, double to, int buckets)
{
    std::vector<TracePoint> out;
    // No buckets, or an empty, reversed or NaN span, gives no points.
    if (buckets < 1 || !(to > from)) return out;
    const double width = (to - from) / buckets;
    const std::vector<TracePoint>& points = trace.points_;
    const std::size_t first = trace.LowerBound(from);
    std::size_t left = trace.size_ - first;
    // The max with 1 avoids modulo by zero for storage never grown or cleared; left is then 0.
    std::size_t at = (trace.head_ + first) % std::max<std::size_t>(points.size(), 1);
    const auto next = [&] {
        --left;
        if (++at == points.size()) at = 0;
    };
    int bucket = 0;
    while (left > 0 && points[at].time <= to) {
        // The bucket of this sample: later buckets may be empty.
        while (bucket < buckets - 1 && points[at].time >= from + (bucket + 1) * width) ++bucket;
        const double end = bucket == buckets - 1 ? to : from + (bucket + 1) * width;
        const bool last = bucket == buckets - 1;
        std::size_t low = at;
        std::size_t high = at;
        std::size_t order = 0;  // which of low and high came first: 0 low, 1 high
        next();
        // The last bucket includes to itself; the others stop just before their end.
        while (left > 0 && (last ? points[at].time <= end : points[at].time < end)) {
            if (points[at].value < points[low].value) {
                low = at;
                order = 1;
            } else if (points[at].value > points[high].value) {
                high = at;
                order = 0;
            }
            next();
        }
        if (low == high) {
            out.push_back(points[low]);
        } else if (order == 0) {
            out.push_back(points[low]);
            out.push_back(points[high]);
        } else {
            out.push_back(points[high]);
            out.push_back(points[low]);
        }
        // The sample at at now belongs to a later bucket; the walk stops once every bucket is
        // used.
        ++bucket;
        if (bucket >= buckets) break;
    }
    return out;
}

}  // namespace orvane
