// Taps on received frames added and removed while two callback threads deliver.
#include "traffic/FrameTaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane {
namespace {

class CountingTap : public FrameTap {
public:
    void OnFrame(const CanFrame&, std::chrono::steady_clock::time_point) override { frames.fetch_add(1); }
    std::atomic<int> frames{0};
};

TEST(FrameTaps, AddAndRemoveWhileFramesArrive)
{
    FrameTaps taps;
    CanFrame frame;
    const auto now = std::chrono::steady_clock::now();
    taps.Deliver(frame, now);  // none yet

    auto kept = std::make_shared<CountingTap>();
    taps.Add(kept);
    std::atomic<bool> stop{false};
    auto deliver = [&] {
        while (!stop.load()) taps.Deliver(frame, now);
    };
    std::thread a(deliver);
    std::thread b(deliver);
    for (int i = 0; i < 200; ++i) {
        auto passing = std::make_shared<CountingTap>();
        taps.Add(passing);
        std::this_thread::yield();
        taps.Remove(passing.get());
        // The window lets go of its tap: a delivery under way keeps it alive until it ends.
        passing.reset();
    }
    // On a loaded machine the delivering threads may not have run yet: let them deliver before
    // they are stopped.
    while (kept->frames.load() == 0) std::this_thread::yield();
    stop.store(true);
    a.join();
    b.join();
    EXPECT_GT(kept->frames.load(), 0);

    taps.Remove(kept.get());
    const int before = kept->frames.load();
    taps.Deliver(frame, now);
    EXPECT_EQ(kept->frames.load(), before) << "a removed tap gets no new deliveries";
}

}  // namespace
}  // namespace orvane
