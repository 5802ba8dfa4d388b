// The data of the "Plot Channels" window: one trace per TOVA channel, fed from the recorder's
// batches, bounded by the chosen time span and by a sample budget shared by the chosen channels,
// and the decimated curves and visible samples drawn and exported from it.
//
// Thread rule: not guarded; the window thread owns it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/ChannelRecorder.h"
#include "device/ChannelTrace.h"
#include "protocol/TovaObjectMap.h"

namespace orvane {

struct PlotRange {
    double from = 0.0;
    double to = 0.0;
};

class PlotTraces {
public:
    // Samples held for all chosen channels together (16 bytes each): 16 MiB in all. A channel's
    // share is the budget divided by the number of chosen channels; at rates beyond share / span
    // the trace holds less than the span.
    static constexpr std::size_t kSampleBudget = std::size_t{1} << 20;
    static constexpr double kMinSpanSeconds = 10.0;
    static constexpr double kMaxSpanSeconds = 600.0;

    PlotTraces();

    // The chosen channels; every trace starts empty.
    void SetChannels(const std::bitset<tova::kChannels>& channels);
    const std::bitset<tova::kChannels>& Channels() const { return channels_; }
    // The span in seconds, held within 10 to 600; the next Add or Trim trims the traces to it.
    void SetSpan(double seconds);
    double Span() const { return span_; }
    void Clear();

    // Adds the batch's samples of chosen channels and trims every trace to the span ending at now.
    void Add(const RecordedBatch& batch, double now);
    // Drops samples older than the span before now.
    void Trim(double now);

    const ChannelTrace& Trace(int channel) const { return traces_[static_cast<std::size_t>(channel)]; }
    std::size_t TotalSamples() const;
    // Samples dropped by the recorder (window thread too slow) since the last Clear.
    std::uint64_t Dropped() const { return dropped_; }

    // The channel's curve over range in at most 2 x buckets points.
    std::vector<TracePoint> Curve(int channel, PlotRange range, int buckets) const;

private:
    std::size_t ShareOfBudget() const;

    std::bitset<tova::kChannels> channels_;
    double span_ = 60.0;
    std::vector<ChannelTrace> traces_;
    std::uint64_t dropped_ = 0;
};

// Lowest and highest value of the curves' points, none when all are empty.
std::optional<std::pair<double, double>> CurvesValueRange(const std::vector<std::vector<TracePoint>>& curves);

}  // namespace orvane
