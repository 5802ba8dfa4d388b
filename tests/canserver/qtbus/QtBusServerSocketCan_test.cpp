// The adapter over the socketcan plugin. Needs SocketCAN interfaces can0 and can1 (vcan; the loss
// test takes can1 down and deletes it, so it runs as root) and is therefore disabled in the normal
// run; run it where the kernel has them, e.g. under the CAN VM:
//   qtbus_tests --gtest_also_run_disabled_tests --gtest_filter='*SocketCan*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/QtBusServer.h"
#include "canserver/qtbus/QtBusTestSupport.h"
#include "traffic/CanFrame.h"

namespace orvane::test {
namespace {

constexpr const char* kBus = "NIPortal+:can0";

struct SocketCanEndpoint {
    std::shared_ptr<QtBusServer> server = std::make_shared<QtBusServer>("socketcan", "{port}");
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();

    SocketCanEndpoint() { EXPECT_EQ(server->Advise(sink), 0); }
};

TEST(QtBusSocketCanTest, DISABLED_OpensExchangesAndReportsTheBitRate)
{
    ASSERT_TRUE(QtBusServer::PluginAvailable("socketcan"));
    SocketCanEndpoint sender;
    SocketCanEndpoint receiver;
    ASSERT_EQ(sender.server->OpenBus(kBus, "125000"), 0);
    ASSERT_EQ(receiver.server->OpenBus(kBus, "125000"), 0);
    // A vcan interface has no bit timing: the adapter opens it as it is and says so, as a note of
    // the open, not as a bus error.
    const std::optional<std::string> refusal = receiver.server->BitRateRefusal(kBus);
    ASSERT_TRUE(refusal.has_value()) << "a vcan interface keeps its own timing";
    std::printf("bit-rate note: %s\n", refusal->c_str());

    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        if (i % 2 == 0) {
            ASSERT_EQ(sender.server->WriteRemoteRequest(kBus, 0x700 + i % 128), 0) << i;
        } else {
            const std::uint8_t data[2] = {static_cast<std::uint8_t>(i), 0x5a};
            ASSERT_EQ(sender.server->WriteFrame(kBus, 0x600 + i % 128, 2, data), 0) << i;
        }
    }
    ASSERT_TRUE(receiver.sink->WaitForFrames(kCount)) << receiver.sink->FrameCount();
    const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].flags, i % 2 == 0 ? 1u : 0u);
        EXPECT_EQ(frames[i].cobId, (i % 2 == 0 ? 0x700 : 0x600) + i % 128);
        if (i % 2 == 1) {
            EXPECT_EQ(frames[i].data[0], static_cast<std::uint8_t>(i));
        }
    }
}

TEST(QtBusSocketCanTest, DISABLED_MissingInterfaceIsRefused)
{
    SocketCanEndpoint endpoint;
    const int result = endpoint.server->OpenBus("NIPortal+:can9", "125000");
    EXPECT_NE(result, 0);
    std::optional<std::wstring> text;
    endpoint.server->GetErrorText(result, text);
    EXPECT_NE(Narrow(text).find("can9"), std::string::npos) << Narrow(text);
    std::printf("missing interface: %s\n", Narrow(text).c_str());
}

// Runs a shell command that must work (ip link ...).
void Shell(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A frame from one endpoint reaches the other (which has heard before frames so far).
void ExpectFrameCrosses(SocketCanEndpoint& from, SocketCanEndpoint& to, const char* bus, std::size_t before)
{
    const std::uint8_t data[1] = {static_cast<std::uint8_t>(before)};
    ASSERT_EQ(from.server->WriteFrame(bus, 0x181, 1, data), 0);
    ASSERT_TRUE(to.sink->WaitForFrames(before + 1)) << to.sink->FrameCount();
    EXPECT_EQ(to.sink->Frames()[before].data[0], static_cast<std::uint8_t>(before));
}

CanFrame Layer2Frame(std::uint8_t format, std::uint32_t id, int length)
{
    CanFrame frame;
    frame.format = format;
    if ((format & kFrameExtended) != 0) {
        frame.extendedId = id;
    } else {
        frame.cobId = static_cast<std::uint16_t>(id);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x10 + i);
    SetFrameBytes(frame, bytes.data(), length);
    return frame;
}

// On kernel CAN: extended and FD frames cross an FD interface (a vcan with the FD MTU, made here)
// whole, read by the adapter's own socket reader; a classic interface (a vcan with the classic MTU)
// takes extended frames and refuses FD ones with the reason.
TEST(QtBusSocketCanTest, DISABLED_ExtendedAndFdFramesCrossOrAreRefusedWithTheReason)
{
    Shell("ip link add canfd0 type vcan && ip link set canfd0 mtu 72 && ip link set canfd0 up");
    constexpr const char* kFdBus = "NIPortal+:canfd0";
    {
        SocketCanEndpoint sender;
        SocketCanEndpoint receiver;
        ASSERT_EQ(sender.server->OpenBus(kFdBus, "125000"), 0);
        ASSERT_EQ(receiver.server->OpenBus(kFdBus, "125000"), 0);
        const std::vector<CanFrame> sent = {
            Layer2Frame(kFrameExtended, 0x1abcdef0, 8),
            Layer2Frame(kFrameFd | kFrameBitRateSwitch, 0x705, 12),
            Layer2Frame(kFrameFd | kFrameExtended | kFrameErrorState, 0x18ff0001, 64),
            Layer2Frame(kFrameFd, 0x123, 0),
        };
        for (const CanFrame& frame : sent) {
            const int result = sender.server->WriteLayer2Frame(kFdBus, frame);
            std::optional<std::wstring> text;
            sender.server->GetErrorText(result, text);
            ASSERT_EQ(result, 0) << Narrow(text);
        }
        const std::uint8_t data[1] = {0x42};
        ASSERT_EQ(sender.server->WriteFrame(kFdBus, 0x181, 1, data), 0);
        ASSERT_TRUE(receiver.sink->WaitForFrames(sent.size() + 1)) << receiver.sink->FrameCount();
        const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].whole.format, sent[i].format);
            EXPECT_EQ(FrameIdentifier(frames[i].whole), FrameIdentifier(sent[i]));
            EXPECT_EQ(frames[i].whole.dlc, sent[i].dlc);
            EXPECT_EQ(frames[i].whole.data, sent[i].data);
            EXPECT_EQ(frames[i].whole.fdData, sent[i].fdData);
        }
        EXPECT_EQ(frames[sent.size()].cobId, 0x181);
        EXPECT_EQ(frames[sent.size()].whole.format, 0);
        EXPECT_TRUE(sender.sink->Frames().empty()) << "the sender's echoes stay out";
    }
    Shell("ip link del canfd0");

    // A vcan is made with the FD MTU; this one is set to the classic one.
    Shell("ip link add cancl0 type vcan && ip link set cancl0 mtu 16 && ip link set cancl0 up");
    constexpr const char* kClassicBus = "NIPortal+:cancl0";
    {
        SocketCanEndpoint classic;
        SocketCanEndpoint listener;
        ASSERT_EQ(classic.server->OpenBus(kClassicBus, "125000"), 0);
        ASSERT_EQ(listener.server->OpenBus(kClassicBus, "125000"), 0);
        const int refused = classic.server->WriteLayer2Frame(kClassicBus, Layer2Frame(kFrameFd, 0x123, 8));
        std::optional<std::wstring> text;
        classic.server->GetErrorText(refused, text);
        EXPECT_EQ(refused, kQtBusNoFd);
        EXPECT_EQ(Narrow(text),
                  "The CAN device cancl0 of NIPortal+:cancl0 is not a CAN FD interface (MTU 16)");
        ASSERT_EQ(classic.server->WriteLayer2Frame(kClassicBus, Layer2Frame(kFrameExtended, 0x18ff0002, 2)),
                  0);
        ASSERT_TRUE(listener.sink->WaitForFrames(1));
        EXPECT_EQ(listener.sink->Frames()[0].whole.extendedId, 0x18ff0002u);
    }
    Shell("ip link del cancl0");
}

// The kernel's word on can1 reaches the sink at once, though the bus is quiet: down, up, deleted,
// made anew (then the adapter opens it again by itself, as the old socket is bound to nothing).
TEST(QtBusSocketCanTest, DISABLED_InterfaceDownOrDeletedIsLostAndComesBack)
{
    constexpr const char* kBus1 = "NIPortal+:can1";
    SocketCanEndpoint watcher;
    SocketCanEndpoint peer;
    ASSERT_EQ(watcher.server->OpenBus(kBus1, "125000"), 0);
    ASSERT_EQ(peer.server->OpenBus(kBus1, "125000"), 0);
    ExpectFrameCrosses(peer, watcher, kBus1, 0);

    Shell("ip link set can1 down");
    ASSERT_TRUE(watcher.sink->WaitForLinks(1));
    const std::uint8_t data[1] = {1};
    EXPECT_EQ(watcher.server->WriteFrame(kBus1, 0x181, 1, data), kQtBusNotOpen) << "a lost bus refuses";
    Shell("ip link set can1 up");
    ASSERT_TRUE(watcher.sink->WaitForLinks(2));
    ASSERT_TRUE(peer.sink->WaitForLinks(2));
    ExpectFrameCrosses(peer, watcher, kBus1, 1);

    Shell("ip link del can1");
    ASSERT_TRUE(watcher.sink->WaitForLinks(3));
    Shell("ip link add can1 type vcan && ip link set can1 up");
    ASSERT_TRUE(watcher.sink->WaitForLinks(4));
    ASSERT_TRUE(peer.sink->WaitForLinks(4));
    ExpectFrameCrosses(peer, watcher, kBus1, 2);

    struct Expected {
        bool up;
        std::vector<std::string> reasons;  // one of them
    };
    // Deleting an interface that is up, the kernel first takes it down and says so.
    const Expected expected[] = {
        {false, {"the interface can1 went down"}},
        {true, {"the interface can1 is up again"}},
        {false, {"the interface can1 went down", "the interface can1 was deleted"}},
        {true, {"the interface can1 was made anew and is up; the bus was opened anew"}},
    };
    const std::vector<ReceivedLink> links = watcher.sink->Links();
    ASSERT_EQ(links.size(), 4u) << "each change once";
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(i);
        std::printf("link %s: %s\n", links[i].up ? "back" : "lost", links[i].reason.c_str());
        EXPECT_EQ(links[i].busName, kBus1);
        EXPECT_EQ(links[i].up, expected[i].up);
        EXPECT_NE(std::find(expected[i].reasons.begin(), expected[i].reasons.end(), links[i].reason),
                  expected[i].reasons.end())
            << links[i].reason;
    }
    EXPECT_TRUE(watcher.sink->Errors().empty());

    // Opening it again by hand (Interface > Initialise) works as well.
    ASSERT_EQ(watcher.server->OpenBus(kBus1, "125000"), 0);
    ExpectFrameCrosses(peer, watcher, kBus1, 3);
    ExpectFrameCrosses(watcher, peer, kBus1, peer.sink->FrameCount());
}

}  // namespace
}  // namespace orvane::test
