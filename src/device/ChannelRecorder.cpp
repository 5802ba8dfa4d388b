/*
 * Packs the chosen node and source into one int, so OnFrame reads the choice with one atomic load,
 * decodes only that node's samples, and queues them with times from the origin until Take hands
 * the whole batch over.
 */
#include "device/ChannelRecorder.h"

#include <utility>

namespace orvane {

int ChannelRecorder::Selection(int node, TovaSampleSource source)
{
    if (node < 1 || node > 127) return -1;
    // Node 5 with Microvolts gives 11; OnFrame recovers node 11 / 2 = 5 and the source from the
    // odd remainder.
    return node * 2 + (source == TovaSampleSource::Microvolts ? 1 : 0);
}

void ChannelRecorder::Select(int node, TovaSampleSource source)
{
    std::lock_guard lock(mutex_);
    wanted_.store(Selection(node, source));
    // Storing and clearing under one lock leaves no sample of the old selection in the batch.
    pending_.clear();
    dropped_ = 0;
}

void ChannelRecorder::OnFrame(const CanFrame& frame, Clock::time_point now)
{
    const int wanted = wanted_.load(std::memory_order_relaxed);
    if (wanted < 0) return;
    const int node = wanted / 2;
    const auto source = wanted % 2 == 1 ? TovaSampleSource::Microvolts : TovaSampleSource::Counts;
    const std::optional<TovaChannelSample> sample = ReadTovaSample(frame, node, source);
    if (!sample) return;
    const RecordedSample recorded{sample->channel, Seconds(now), sample->value};
    std::lock_guard lock(mutex_);
    // A selection changed since the check above drops the sample of the old one.
    if (wanted_.load(std::memory_order_relaxed) != wanted) return;
    if (pending_.size() >= kMaxPending) {
        ++dropped_;
        return;
    }
    pending_.push_back(recorded);
}

RecordedBatch ChannelRecorder::Take()
{
    RecordedBatch batch;
    std::lock_guard lock(mutex_);
    // Batch and drop count are taken and reset in the same locked step, so none is counted twice
    // or lost.
    batch.samples = std::exchange(pending_, {});
    batch.dropped = std::exchange(dropped_, 0);
    return batch;
}

}  // namespace orvane
