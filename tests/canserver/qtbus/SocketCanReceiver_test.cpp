// The SocketCAN receiver thread and its flood detection, fed through a datagram socket pair (the
// kernel's CAN socket hands out the same struct can_frame datagrams); the CAN VM runs the adapter's
// SocketCAN tests through it on kernel CAN.
#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canserver/qtbus/ArrivalPace.h"
#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/QtBusTestSupport.h"
#include "canserver/qtbus/SocketCanReceiver.h"

namespace orvane::test {
namespace {

TEST(ArrivalPaceTest, BusyIsFramesCloserThanTheLimitByTheirReceiveTimes)
{
    struct Row {
        const char* what;
        std::vector<std::int64_t> gapsUs;  // between consecutive frames
        bool busy;
    };
    const Row rows[] = {
        {"one frame says nothing", {}, false},
        {"2000 frames/s", std::vector<std::int64_t>(40, 500), true},
        {"1000 frames/s", std::vector<std::int64_t>(40, 1000), true},
        {"200 frames/s", std::vector<std::int64_t>(40, 5000), false},
        {"just under the limit", std::vector<std::int64_t>(40, ArrivalPace::kBusyGapMicroseconds + 10),
         false},
        {"a flood that stopped a second ago",
         [] {
             std::vector<std::int64_t> gaps(40, 500);
             gaps.insert(gaps.end(), 8, 1000000);
             return gaps;
         }(),
         false},
        {"one long pause inside a flood",
         [] {
             std::vector<std::int64_t> gaps(40, 300);
             gaps.push_back(3000000);
             gaps.insert(gaps.end(), 40, 300);
             return gaps;
         }(),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ArrivalPace pace;
        std::int64_t at = 1700000000LL * 1000000;
        pace.Arrived(at / 1000000, at % 1000000);
        for (const std::int64_t gap : row.gapsUs) {
            at += gap;
            pace.Arrived(at / 1000000, at % 1000000);
        }
        EXPECT_EQ(pace.Busy(), row.busy);
    }
}

TEST(ArrivalPaceTest, FramesWithoutAReceiveTimeAreLeftOut)
{
    ArrivalPace pace;
    for (int i = 0; i < 40; ++i) pace.Arrived(0, 0);
    EXPECT_FALSE(pace.Busy());
}

class ReceiverFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds_), 0); }
    void TearDown() override
    {
        receiver_.reset();
        for (const int fd : fds_)
            if (fd >= 0) close(fd);
    }
    void Start(int gatherMs = SocketCanReceiver::kGatherMs,
               int gatherFrames = SocketCanReceiver::kGatherFrames)
    {
        receiver_ = std::make_unique<SocketCanReceiver>(
            fds_[0], SocketCanReceiver::Target{sink_, "NIPortal+:can0", "can0", gatherMs, gatherFrames});
        ASSERT_TRUE(receiver_->Running());
    }
    void Send(std::uint32_t canId, std::uint8_t length, std::uint8_t first = 0)
    {
        can_frame frame{};
        frame.can_id = canId;
        frame.len = length;
        for (int i = 0; i < CAN_MAX_DLEN; ++i) frame.data[i] = static_cast<std::uint8_t>(first + i);
        ASSERT_EQ(send(fds_[1], &frame, sizeof frame, 0), static_cast<ssize_t>(sizeof frame));
    }

    int fds_[2] = {-1, -1};
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::unique_ptr<SocketCanReceiver> receiver_;
};

TEST_F(ReceiverFixture, DeliversDataRemoteAndErrorFramesOnItsOwnThread)
{
    Start();
    Send(0x181, 8, 0x10);
    Send(0x701 | CAN_RTR_FLAG, 1, 0x55);
    Send(CAN_ERR_FLAG | CAN_ERR_BUSOFF, 8);
    ASSERT_TRUE(sink_->WaitForFrames(2));
    ASSERT_TRUE(sink_->WaitForStatuses(1));
    const std::vector<ReceivedFrame> frames = sink_->Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].busName, "NIPortal+:can0");
    EXPECT_EQ(frames[0].cobId, 0x181);
    EXPECT_EQ(frames[0].flags, 0u);
    EXPECT_EQ(frames[0].dlc, 8);
    EXPECT_EQ(frames[0].data[7], 0x17);
    EXPECT_NE(frames[0].thread, std::this_thread::get_id());
    // A remote request passes on its length but no data bytes.
    EXPECT_EQ(frames[1].cobId, 0x701);
    EXPECT_EQ(frames[1].flags, 1u);
    EXPECT_EQ(frames[1].dlc, 1);
    EXPECT_EQ(frames[1].data[0], 0);
    EXPECT_EQ(sink_->Statuses().front().passive, 1);
}

// Extended and FD frames arrive whole, each as its own kind, between the base frames in the order
// received.
TEST_F(ReceiverFixture, DeliversExtendedAndFdFramesWithTheirFormat)
{
    Start();
    Send(0x12345678 | CAN_EFF_FLAG, 8, 0x20);
    Send(0x18ff0001 | CAN_EFF_FLAG | CAN_RTR_FLAG, 4, 0x30);
    canfd_frame fd{};
    fd.can_id = 0x705;
    fd.len = 48;
    fd.flags = CANFD_BRS;
    for (int i = 0; i < CANFD_MAX_DLEN; ++i) fd.data[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(send(fds_[1], &fd, sizeof fd, 0), static_cast<ssize_t>(sizeof fd));
    fd.can_id = 0x00000000 | CAN_EFF_FLAG;
    fd.len = 12;
    fd.flags = CANFD_ESI;
    ASSERT_EQ(send(fds_[1], &fd, sizeof fd, 0), static_cast<ssize_t>(sizeof fd));
    Send(0x182, 1);
    ASSERT_TRUE(sink_->WaitForFrames(5));
    const std::vector<ReceivedFrame> frames = sink_->Frames();
    ASSERT_EQ(frames.size(), 5u);
    const CanFrame& extended = frames[0].whole;
    EXPECT_EQ(extended.format, kFrameExtended);
    EXPECT_EQ(extended.extendedId, 0x12345678u);
    EXPECT_EQ(extended.cobId, 0);
    EXPECT_EQ(extended.dlc, 8);
    EXPECT_EQ(extended.data[7], 0x27);
    EXPECT_NE(extended.timeStamp, 0u);
    EXPECT_EQ(frames[1].whole.rtr, 1);
    EXPECT_EQ(frames[1].whole.dlc, 4);
    EXPECT_EQ(frames[1].whole.data[0], 0) << "a remote request carries no bytes";
    const CanFrame& fdFrame = frames[2].whole;
    EXPECT_EQ(fdFrame.format, kFrameFd | kFrameBitRateSwitch);
    EXPECT_EQ(fdFrame.cobId, 0x705);
    EXPECT_EQ(fdFrame.dlc, 14) << "48 bytes: FD DLC code 14";
    EXPECT_EQ(FrameByte(fdFrame, 47), 47);
    EXPECT_EQ(frames[3].whole.format, kFrameFd | kFrameExtended | kFrameErrorState);
    EXPECT_EQ(frames[3].whole.extendedId, 0u);
    EXPECT_EQ(FrameLength(frames[3].whole), 12);
    EXPECT_EQ(frames[4].cobId, 0x182);
}

// On a busy bus a wake lets frames gather; a frame going out ends that at once, so that its reply
// is never held up. The gathering here lasts far longer than any wait of the test.
TEST_F(ReceiverFixture, AFrameGoingOutEndsTheGatheringOfABusyBus)
{
    // Frames microseconds apart, all read by the first wake: the bus is busy from then on.
    for (int i = 0; i < 8; ++i) Send(0x181, 8, static_cast<std::uint8_t>(i));
    Start(600000, 1 << 30);
    ASSERT_TRUE(sink_->WaitForFrames(8));
    Send(0x581, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sink_->FrameCount(), 8u) << "a busy bus lets the next frames gather";
    receiver_->FrameSent();
    ASSERT_TRUE(sink_->WaitForFrames(9));
    EXPECT_EQ(sink_->Frames().back().cobId, 0x581);
}

TEST_F(ReceiverFixture, StoppingEndsTheThreadAndNoFrameComesAfter)
{
    Start();
    Send(0x181, 1);
    ASSERT_TRUE(sink_->WaitForFrames(1));
    receiver_.reset();
    Send(0x182, 1);
    Send(0x183, 1);
    EXPECT_EQ(sink_->FrameCount(), 1u);
}

TEST_F(ReceiverFixture, ASocketThatCannotBeReadIsReportedOnceAndReadingStops)
{
    // Something that is readable but no socket at all: every read fails the same way.
    close(fds_[0]);
    close(fds_[1]);
    ASSERT_EQ(pipe(fds_), 0);
    ASSERT_EQ(write(fds_[1], "x", 1), 1);
    Start();
    ASSERT_TRUE(sink_->WaitForErrors(1));
    const ReceivedError error = sink_->Errors().front();
    EXPECT_EQ(error.number, kQtBusDeviceError + 1);
    EXPECT_NE(error.text.find("Cannot read the CAN socket of can0"), std::string::npos) << error.text;
}

}  // namespace
}  // namespace orvane::test
