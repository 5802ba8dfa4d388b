#include "device/ChannelTrace.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr std::size_t kFirstStorage = 64;

}  // namespace

ChannelTrace::ChannelTrace(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void ChannelTrace::Grow()
{
    std::vector<TracePoint> points(std::min(capacity_, std::max(kFirstStorage, 2 * points_.size())));
    for (std::size_t i = 0; i < size_; ++i) points[i] = At(i);
    points_ = std::move(points);
    head_ = 0;
}

void ChannelTrace::Add(double time, double value)
{
    if (size_ > 0) time = std::max(time, Newest().time);
    if (size_ == points_.size() && points_.size() < capacity_) Grow();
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

std::vector<TracePoint> DecimateMinMax(const ChannelTrace& trace, double from, double to, int buckets)
{
    std::vector<TracePoint> out;
    if (buckets < 1 || !(to > from)) return out;
    const double width = (to - from) / buckets;
    const auto bucketOf = [&](double time) {
        return std::min(buckets - 1, static_cast<int>((time - from) / width));
    };
    std::size_t i = trace.LowerBound(from);
    while (i < trace.Size() && trace.At(i).time <= to) {
        const int bucket = bucketOf(trace.At(i).time);
        std::size_t low = i;
        std::size_t high = i;
        for (++i; i < trace.Size() && trace.At(i).time <= to && bucketOf(trace.At(i).time) == bucket; ++i) {
            if (trace.At(i).value < trace.At(low).value) low = i;
            if (trace.At(i).value > trace.At(high).value) high = i;
        }
        out.push_back(trace.At(std::min(low, high)));
        if (low != high) out.push_back(trace.At(std::max(low, high)));
    }
    return out;
}

}  // namespace orvane
