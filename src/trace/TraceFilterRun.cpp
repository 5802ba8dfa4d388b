/*
 * Scans a store snapshot with a TraceMatcher, either on a worker thread or all at once on the
 * caller's thread. The worker walks the view in steps of kStopCheckEntries and checks stop_ before
 * each step and before each hand-over. It hands the collected numbers to onBatch by moving them
 * out, so its vector starts empty again.
 */
#include "trace/TraceFilterRun.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// Entries scanned between two looks at the stop flag.
constexpr std::uint64_t kStopCheckEntries = 4096;
// Entries scanned between two hand-overs (the first comes after the first step, so that the window
// shows early matches at once).
constexpr std::uint64_t kBatchEntries = 32768;

}  // namespace

TraceFilterRun::TraceFilterRun(FrameStoreView view, TraceFilter filter, BatchHandler onBatch,
                               DoneHandler onDone)
{
    // The thread starts in the body, after stop_ is initialised. The lambda owns the view, filter
    // and handlers, so the caller's copies may go at once.
    worker_ = std::thread([this, view = std::move(view), filter = std::move(filter),
                           onBatch = std::move(onBatch), onDone = std::move(onDone)] {
        TraceMatcher matcher(filter);
        std::vector<std::uint64_t> matches;
        std::uint64_t n = view.First();
        std::uint64_t handedTo = n;
        bool first = true;
        while (n < view.End()) {
            if (stop_.load(std::memory_order_relaxed)) return;
            const std::uint64_t to = std::min(view.End(), n + kStopCheckEntries);
            matcher.Collect(view, n, to, matches);
            n = to;
            // With 4096-entry steps, the first hand-over comes after 4096 entries, then one every
            // eight steps (32768 entries), and a last one at the view's end.
            if (first || n - handedTo >= kBatchEntries || n == view.End()) {
                if (stop_.load(std::memory_order_relaxed)) return;
                if (onBatch) onBatch(std::exchange(matches, {}), n);
                handedTo = n;
                first = false;
            }
        }
        // A stopped run gets no onDone.
        if (!stop_.load(std::memory_order_relaxed) && onDone) onDone();
    });
}

TraceFilterRun::~TraceFilterRun()
{
    // The stop comes before the join, so the wait lasts at most one step rather than the whole
    // scan.
    Stop();
    if (worker_.joinable()) worker_.join();
}

void TraceFilterRun::Stop()
{
    stop_.store(true, std::memory_order_relaxed);
}

std::vector<std::uint64_t> FilterEntries(const FrameStoreView& view, const TraceFilter& filter)
{
    std::vector<std::uint64_t> matches;
    if (filter.PassesAll()) {
        matches.reserve(view.Size());
        for (std::uint64_t n = view.First(); n < view.End(); ++n) matches.push_back(n);
        return matches;
    }
    TraceMatcher matcher(filter);
    matcher.Collect(view, view.First(), view.End(), matches);
    return matches;
}

}  // namespace orvane
