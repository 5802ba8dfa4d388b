// Runs a TraceFilter over a store's snapshot on a worker thread of its own, handing the matching
// entry numbers over in batches as it goes, so that the window shows the first matches at once and
// stays responsive over millions of entries.
//
// Thread rule: the constructor and destructor run on the owner's thread (the window thread); the
// destructor stops the worker and waits for it (it checks for a stop between batches of a few
// thousand entries, so the wait is short). onBatch and onDone run on the worker thread and must not
// block: they post to the owner. The snapshot and the filter are the worker's own copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "trace/TraceFilter.h"
#include "traffic/FrameStore.h"

namespace orvane {

class TraceFilterRun {
public:
    // Matching entry numbers in ascending order, in [from, to) of the batch.
    using BatchHandler = std::function<void(std::vector<std::uint64_t> matches, std::uint64_t scannedTo)>;
    // The run went to view.End() (not stopped).
    using DoneHandler = std::function<void()>;

    TraceFilterRun(FrameStoreView view, TraceFilter filter, BatchHandler onBatch, DoneHandler onDone);
    ~TraceFilterRun();
    TraceFilterRun(const TraceFilterRun&) = delete;
    TraceFilterRun& operator=(const TraceFilterRun&) = delete;

    void Stop();

private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// The whole filter on the calling thread (the CLI's decode, tests and the benchmark).
std::vector<std::uint64_t> FilterEntries(const FrameStoreView& view, const TraceFilter& filter);

}  // namespace orvane
