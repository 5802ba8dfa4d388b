#include "canopen/SdoFrameQueue.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

CanFrame Frame(std::uint16_t cobId, std::uint8_t first, std::uint8_t dlc = 8)
{
    CanFrame frame;
    frame.cobId = cobId;
    frame.dlc = dlc;
    frame.data[0] = first;
    return frame;
}

// The queue takes the armed node's 8-byte frames in order, at most one block of them, and nothing
// once disarmed.
TEST(SdoFrameQueue, TakesTheArmedNodesFramesInOrderUpToOneBlock)
{
    SdoFrameQueue queue;
    const std::stop_token none;
    CanFrame frame;
    queue.Offer(Frame(0x585, 0xFF));  // before arming
    queue.Arm(0x585);
    queue.Offer(Frame(0x586, 0xFF));     // another node
    queue.Offer(Frame(0x585, 0xFF, 4));  // short
    for (int i = 0; i < 200; ++i) queue.Offer(Frame(0x585, static_cast<std::uint8_t>(i)));
    for (int i = 0; i < 127; ++i) {
        ASSERT_EQ(queue.Next(std::chrono::milliseconds(0), none, &frame), SdoFrameQueue::Wait::kFrame) << i;
        EXPECT_EQ(frame.data[0], i);
    }
    EXPECT_EQ(queue.Next(std::chrono::milliseconds(0), none, &frame), SdoFrameQueue::Wait::kTimedOut);

    queue.Offer(Frame(0x585, 1));
    queue.Disarm();
    queue.Offer(Frame(0x585, 2));
    EXPECT_EQ(queue.Next(std::chrono::milliseconds(0), none, &frame), SdoFrameQueue::Wait::kTimedOut);

    std::stop_source stop;
    stop.request_stop();
    queue.Arm(0x585);
    EXPECT_EQ(queue.Next(std::chrono::hours(1), stop.get_token(), &frame), SdoFrameQueue::Wait::kCancelled);
}

}  // namespace
}  // namespace orvane
