/*
 * Holds one ChannelTrace per TOVA channel; only chosen channels receive samples. Choosing channels
 * rebuilds every trace with an equal share of the sample budget, Add appends a batch and then
 * trims to the span, and Curve decimates one chosen channel for drawing.
 */
#include "device/PlotTraces.h"

#include <algorithm>

namespace orvane {

PlotTraces::PlotTraces()
{
    SetChannels({});
}

void PlotTraces::SetChannels(const std::bitset<tova::kChannels>& channels)
{
    channels_ = channels;
    traces_.clear();
    traces_.reserve(tova::kChannels);
    const std::size_t share = ShareOfBudget();
    // Every channel gets a trace, chosen or not, so Trace can index any channel; with 4 chosen
    // channels each share is 262144 samples.
    for (int channel = 0; channel < tova::kChannels; ++channel) traces_.emplace_back(share);
    dropped_ = 0;
}

std::size_t PlotTraces::ShareOfBudget() const
{
    // With no channel chosen the divisor is 1, so the share is the whole budget and never a
    // division by zero.
    return kSampleBudget / std::max<std::size_t>(channels_.count(), 1);
}

void PlotTraces::SetSpan(double seconds)
{
    span_ = std::clamp(seconds, kMinSpanSeconds, kMaxSpanSeconds);
}

void PlotTraces::Clear()
{
    for (ChannelTrace& trace : traces_) trace.Clear();
    dropped_ = 0;
}

void PlotTraces::Add(const RecordedBatch& batch, double now)
{
    dropped_ += batch.dropped;
    for (const RecordedSample& sample : batch.samples) {
        // A sample of an out-of-range or unchosen channel is skipped here and does not count in
        // dropped_.
        if (sample.channel < 0 || sample.channel >= tova::kChannels || !channels_.test(sample.channel))
            continue;
        traces_[static_cast<std::size_t>(sample.channel)].Add(sample.time, sample.value);
    }
    Trim(now);
}

void PlotTraces::Trim(double now)
{
    for (ChannelTrace& trace : traces_) trace.TrimBefore(now - span_);
}

std::size_t PlotTraces::TotalSamples() const
{
    std::size_t total = 0;
    for (const ChannelTrace& trace : traces_) total += trace.Size();
    return total;
}

std::vector<TracePoint> PlotTraces::Curve(int channel, PlotRange range, int buckets) const
{
    if (channel < 0 || channel >= tova::kChannels || !channels_.test(channel)) return {};
    return DecimateMinMax(Trace(channel), range.from, range.to, buckets);
}

std::optional<std::pair<double, double>> CurvesValueRange(const std::vector<std::vector<TracePoint>>& curves)
{
    std::optional<std::pair<double, double>> range;
    for (const std::vector<TracePoint>& curve : curves) {
        for (const TracePoint& point : curve) {
            if (!range) range.emplace(point.value, point.value);
            range->first = std::min(range->first, point.value);
            range->second = std::max(range->second, point.value);
        }
    }
    return range;
}

}  // namespace orvane
