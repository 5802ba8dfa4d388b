#include "canserver/CallbackGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/WaitUntil.h"

namespace orvane {
namespace {

// True once the gate lets no new callback in: its closer has begun to close it (and waits).
bool Closing(CallbackGate& gate)
{
    return test::WaitUntil([&] { return !CallbackGate::Pass(gate).Admitted(); });
}

TEST(CallbackGate, CloseWaitsForOtherThreadsAndLetsNoneInAfter)
{
    CallbackGate gate;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> left{false};
    std::thread callback([&] {
        const CallbackGate::Pass pass(gate);
        ASSERT_TRUE(pass.Admitted());
        entered = true;
        while (!release) std::this_thread::yield();
        left = true;
    });
    while (!entered) std::this_thread::yield();
    std::thread closer([&] {
        gate.Close();
        EXPECT_TRUE(left.load()) << "Close returned while a callback was still running";
    });
    EXPECT_TRUE(Closing(gate));
    release = true;
    closer.join();
    callback.join();
    EXPECT_FALSE(CallbackGate::Pass(gate).Admitted());
}

TEST(CallbackGate, ClosingFromInsideItsOwnCallbackDoesNotWaitForItself)
{
    CallbackGate outer;
    CallbackGate gate;
    const CallbackGate::Pass first(gate);
    const CallbackGate::Pass other(outer);  // a pass of another gate between does not count
    const CallbackGate::Pass nested(gate);
    gate.Close();  // returns: both passes of this gate are the caller's own
    EXPECT_FALSE(CallbackGate::Pass(gate).Admitted());
    EXPECT_TRUE(CallbackGate::Pass(outer).Admitted());
}

TEST(CallbackGate, ClosingFromInsideWaitsForAnotherThreadsCallback)
{
    CallbackGate gate;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> left{false};
    std::thread other([&] {
        const CallbackGate::Pass pass(gate);
        entered = true;
        while (!release) std::this_thread::yield();
        left = true;
    });
    while (!entered) std::this_thread::yield();
    std::thread closer([&] {
        const CallbackGate::Pass own(gate);
        gate.Close();  // waits for the other thread's callback, not for its own
        EXPECT_TRUE(left.load());
    });
    EXPECT_TRUE(Closing(gate));
    release = true;
    closer.join();
    other.join();
}

}  // namespace
}  // namespace orvane
