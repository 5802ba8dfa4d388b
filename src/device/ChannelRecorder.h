// Collects the samples of one TOVA node's channels from the port's received frames for the live
// plot: a FrameTap that keeps the matching samples in a pending batch until the window thread
// takes them.
//
// Thread rule: OnFrame runs on the CAN server's callback threads and never waits but for mutex_,
// held only to append one sample; frames of other identifiers are passed over without a lock
// (wanted_ is atomic, changed under mutex_ and checked again under it). Select and Take run on the window
// thread. mutex_ guards pending_ and dropped_. The batch is bounded: past kMaxPending samples the new ones
// are counted as dropped, so a window thread held up cannot make the batch grow without end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/TovaSampleLayout.h"
#include "traffic/FrameTaps.h"

namespace orvane {

struct RecordedSample {
    int channel = 0;
    double time = 0.0;  // seconds since the recorder's origin
    std::int32_t value = 0;
};

struct RecordedBatch {
    std::vector<RecordedSample> samples;
    std::uint64_t dropped = 0;
};

class ChannelRecorder : public FrameTap {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxPending = 1 << 18;

    explicit ChannelRecorder(Clock::time_point origin) : origin_(origin) {}

    // Records node's samples from source from now on (node -1: nothing). Window thread.
    void Select(int node, TovaSampleSource source);
    void OnFrame(const CanFrame& frame, Clock::time_point now) override;
    // The samples since the last Take, oldest first, and how many were dropped. Window thread.
    RecordedBatch Take();
    // Seconds since the origin at now.
    double Seconds(Clock::time_point now) const
    {
        return std::chrono::duration<double>(now - origin_).count();
    }

private:
    // node * 2 + source, or -1.
    static int Selection(int node, TovaSampleSource source);

    const Clock::time_point origin_;
    std::atomic<int> wanted_{-1};
    std::mutex mutex_;
    std::vector<RecordedSample> pending_;  // guarded by mutex_
    std::uint64_t dropped_ = 0;            // guarded by mutex_
};

}  // namespace orvane
