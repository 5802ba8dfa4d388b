// Waiting for what another thread does: a condition looked at until it holds, within a generous
// limit that only a fault reaches.
#pragma once

#include <chrono>
#include <thread>

namespace orvane::test {

inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// True as soon as done() holds; false when it still does not once limit has passed.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // the poll's pace, not a wait for time
    }
    return true;
}

}  // namespace orvane::test
