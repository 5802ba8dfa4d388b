// Timed SYNC of one port: the interval, the "Active" flag and the worker that sends one SYNC per
// interval.
//
// Thread rule: every member but the worker runs on the window thread. The worker only sends SYNC
// frames through the port and waits on stopCv_; mutex_ guards stopRequested_. Stopping waits for
// the worker, so at most one runs. The port must outlive this object (the destructor stops the
// worker first).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "canserver/PortConnection.h"

namespace orvane {

// The longest interval the interval window takes: one day.
inline constexpr int kMaxSyncIntervalSeconds = 86400;
// The interval window's field: a whole number of seconds in 0..kMaxSyncIntervalSeconds (0 switches
// timed SYNC off), or nothing for anything else ("0.5", "abc", "", "1e9").
std::optional<int> SyncIntervalFromText(std::string_view text);
// The refusal of the interval window.
inline constexpr const char* kSyncIntervalRefused =
    "The interval must be a whole number of seconds from 0 to 86400 (0 switches timed SYNC off)";

class TimedSync {
public:
    // sendSync is what the worker calls once per interval (the port's SYNC in the program).
    explicit TimedSync(std::function<void()> sendSync);
    explicit TimedSync(PortConnection& port);
    ~TimedSync();
    TimedSync(const TimedSync&) = delete;
    TimedSync& operator=(const TimedSync&) = delete;

    // Stores the interval (negative -> 0); with 0 the active flag is cleared as well.
    void SetSyncInterval(int seconds);
    void SetTimedSyncActive(bool active) { active_ = active; }
    // Stops a running worker and starts a new one when active with an interval. False when the worker
    // could not be started (the interval is then reset to 0).
    bool RestartTimedSync();
    void Stop();

    int SyncIntervalSeconds() const { return intervalSeconds_; }
    bool TimedSyncActive() const { return active_; }
    // Menu state of the "Active" entry.
    bool ActiveEntryEnabled() const { return intervalSeconds_ > 0; }
    bool ActiveEntryChecked() const { return intervalSeconds_ > 0 && active_; }
    bool Running() const { return worker_.joinable(); }

    // The period in milliseconds for an interval, clamped to what a 32-bit millisecond count holds.
    static std::chrono::milliseconds PeriodFor(int seconds);

private:
    void Run(std::chrono::milliseconds period);

    std::function<void()> sendSync_;
    int intervalSeconds_ = 0;
    bool active_ = false;
    std::thread worker_;

    std::mutex mutex_;
    std::condition_variable stopCv_;
    bool stopRequested_ = false;
};

}  // namespace orvane
