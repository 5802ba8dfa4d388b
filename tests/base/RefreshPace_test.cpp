// The display's pace, driven as the window thread drives it: each refresh costs the thread some
// CPU time and the next one comes after the interval the pace gives; other work of the thread in
// between does not count.
#include <gtest/gtest.h>

#include <chrono>

#include "base/RefreshPace.h"

namespace orvane::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct Thread {
    RefreshPace pace;
    nanoseconds now{std::chrono::seconds(1000)};
    milliseconds interval = pace.Interval(now);

    // Refreshes for a while, each at cost.
    void Run(milliseconds cost, std::chrono::seconds spell)
    {
        const nanoseconds end = now + spell;
        while (now < end) {
            now += interval;
            pace.Spent(cost);
            interval = pace.Interval(now);
        }
    }
};

TEST(RefreshPaceTest, ShowsFourTimesASecondUnlessShowingCostsMoreThanItsShareOfACore)
{
    struct Row {
        const char* what;
        milliseconds cost;  // of one refresh
        milliseconds interval;
    };
    const Row rows[] = {
        {"a desktop", milliseconds(2), RefreshPace::kSteady},
        {"just within the budget", milliseconds(7), RefreshPace::kSteady},
        {"an emulated machine", milliseconds(45), milliseconds(1500)},
        {"more than even the slowest pace keeps within it", milliseconds(400), RefreshPace::kSlowest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Thread thread;
        thread.Run(row.cost, std::chrono::seconds(60));
        EXPECT_NEAR(static_cast<double>(thread.interval.count()), static_cast<double>(row.interval.count()),
                    row.interval.count() * 0.1);
    }
}

TEST(RefreshPaceTest, ComesBackToItsSteadyPaceWhenShowingIsCheapAgain)
{
    Thread thread;
    thread.Run(milliseconds(400), std::chrono::seconds(60));
    ASSERT_EQ(thread.interval, RefreshPace::kSlowest);
    thread.Run(milliseconds(1), std::chrono::seconds(10));
    EXPECT_EQ(thread.interval, RefreshPace::kSteady);
}

}  // namespace
}  // namespace orvane::test
