/*
 * Runs the timed SYNC worker. RestartTimedSync replaces any worker with a new one when active with
 * an interval. The worker sends one SYNC at once and then one per period, and Stop wakes it
 * through stopCv_ and joins it.
 */
#include "canopen/TimedSync.h"

#include "base/FieldNumbers.h"

#include <cstdint>
#include <system_error>

#include "canopen/NetworkCommands.h"

namespace orvane {

TimedSync::TimedSync(std::function<void()> sendSync) : sendSync_(std::move(sendSync)) {}

TimedSync::TimedSync(PortConnection& port) : TimedSync([&port] { SendSync(port); }) {}

TimedSync::~TimedSync()
{
    // Joining here keeps the worker from calling sendSync_ after this object is gone.
    Stop();
}

std::optional<int> SyncIntervalFromText(std::string_view text)
{
    return WholeDecimalIn(text, 0, kMaxSyncIntervalSeconds);
}

void TimedSync::SetSyncInterval(int seconds)
{
    intervalSeconds_ = seconds < 0 ? 0 : seconds;
    if (intervalSeconds_ == 0) active_ = false;
}

std::chrono::milliseconds TimedSync::PeriodFor(int seconds)
{
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    // The field's largest value, 86400 s, gives 86,400,000 ms, far below this limit.
    const std::int64_t limit = UINT32_MAX - 1;  // the largest finite 32-bit period
    return std::chrono::milliseconds(ms > limit ? limit : ms);
}

void TimedSync::Stop()
{
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    stopCv_.notify_all();
    worker_.join();
    std::lock_guard lock(mutex_);
    // Cleared only after the join, so the next worker does not stop at once.
    stopRequested_ = false;
}

bool TimedSync::RestartTimedSync()
{
    Stop();
    if (!active_ || intervalSeconds_ <= 0) return true;
    try {
        worker_ = std::thread(&TimedSync::Run, this, PeriodFor(intervalSeconds_));
    } catch (const std::system_error&) {
        // Thread creation failed: an interval of 0 also clears the active flag.
        SetSyncInterval(0);
        return false;
    }
    return true;
}

void TimedSync::Run(std::chrono::milliseconds period)
{
    std::unique_lock lock(mutex_);
    while (!stopRequested_) {
        // The lock is dropped while sending, so Stop can raise the flag in the meantime.
        lock.unlock();
        sendSync_();
        lock.lock();
        if (stopCv_.wait_for(lock, period, [this] { return stopRequested_; })) break;
    }
}

}  // namespace orvane
