/*
 * Feeds one RefreshPace, shared by all windows, with the window thread's CPU time per refresh, and
 * asks it for the next refresh interval.
 */
#include "ui/WindowRefreshPace.h"

#include <time.h>

#include "base/RefreshPace.h"

namespace orvane {

namespace {

RefreshPace& Pace()
{
    // Function-local static, built on first use and shared by every window.
    static RefreshPace pace;
    return pace;
}

std::chrono::nanoseconds ThreadCpuTime()
{
    timespec spent{};
    // A failed clock read counts as zero time.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent) != 0) return {};
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

}  // namespace

std::chrono::milliseconds NextRefreshInterval()
{
    // The steady clock's time since its epoch is the pace's notion of now.
    return Pace().Interval(std::chrono::steady_clock::now().time_since_epoch());
}

RefreshCost::RefreshCost() : start_(ThreadCpuTime()) {}

RefreshCost::~RefreshCost()
{
    const std::chrono::nanoseconds end = ThreadCpuTime();
    // Only a positive span is counted, so a refresh too short for the clock's resolution adds
    // nothing.
    if (end > start_) Pace().Spent(end - start_);
}

}  // namespace orvane
