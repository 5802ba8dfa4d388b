// The window thread's pace for showing what keeps coming (see base/RefreshPace.h): one for all the
// windows, as they share the thread and its time. A window measures each refresh of lines or rows
// with a RefreshCost around the refresh and its paint, and asks NextRefreshInterval when to come
// back.
//
// Thread rule: the window thread only.
#pragma once

#include <chrono>

namespace orvane {

// The interval for a window's next refresh of lines or rows that keep coming.
std::chrono::milliseconds NextRefreshInterval();

// Counts the thread's CPU time from its construction to its end as a refresh's.
class RefreshCost {
public:
    RefreshCost();
    ~RefreshCost();
    RefreshCost(const RefreshCost&) = delete;
    RefreshCost& operator=(const RefreshCost&) = delete;

private:
    const std::chrono::nanoseconds start_;
};

}  // namespace orvane
