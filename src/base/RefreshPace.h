// How often the windows show what keeps coming. Every kSteady while their refreshes (each one's
// changes laid out and painted) take at most kBudget of one core; on a machine where showing costs
// more (a slow or emulated one), less often, down to once every kSlowest, so that the display
// takes about that share and the capture and the log keep the rest. Nothing is lost either way:
// the lines wait in their queues and the next refresh shows the newest.
//
// Fed with the CPU time each refresh took and the steady clock. The interval follows the share of
// a core the refreshes took over at least kWindow (and two intervals): a refresh costs about the
// same each time, so its share falls as the interval grows, and the interval moves by the square
// root of share over budget so that it settles instead of swinging. Other work of the thread (a
// dialog, a test) does not count.
//
// Thread rule: not guarded; used by one thread (the window thread).
#pragma once

#include <chrono>
#include <optional>

namespace orvane {

class RefreshPace {
public:
    static constexpr std::chrono::milliseconds kSteady{250};
    static constexpr std::chrono::milliseconds kSlowest{2000};
    static constexpr std::chrono::milliseconds kWindow{1000};
    static constexpr double kBudget = 0.03;

    // A refresh took cpu of the thread's time.
    void Spent(std::chrono::nanoseconds cpu) { spent_ += cpu; }
    // The interval for the next refresh, the time now given.
    std::chrono::milliseconds Interval(std::chrono::nanoseconds now);

private:
    std::optional<std::chrono::nanoseconds> windowStart_;
    std::chrono::nanoseconds spent_{0};  // in the window so far
    std::chrono::milliseconds interval_ = kSteady;
};

}  // namespace orvane
