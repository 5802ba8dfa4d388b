// The receive road of a CANopen port: which frames enter a node, and the order of the hand-overs.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeCanopenPort.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using Bytes = std::array<std::uint8_t, 8>;

struct ReceivingPort {
    test::RecordingSink lines;  // outlives the port, whose callbacks write to it
    test::FakeCanopenPort p;
    ReceivingPort()
    {
        p.port.SetMessageSink(&lines);
        p.port.SetDisplayFormat(1);
    }
    void Receive(std::uint16_t cobId, bool remote, std::uint8_t dlc, const Bytes& data)
    {
        test::Receive(*p.server->Sink(), "KVPortal+:0", cobId, remote, dlc, data.data());
    }
};

TEST(ReceiveDispatch, WhichFramesEnterANode)
{
    struct Row {
        const char* what;
        std::uint16_t cobId;
        bool remote;
        std::uint8_t dlc;
        Bytes data;
        bool enters;
    };
    const Row rows[] = {
        {"boot-up", 0x705, false, 1, {0x00}, true},
        {"guard answer, operational with toggle", 0x705, false, 1, {0x85}, false},
        {"guard answer, pre-operational", 0x705, false, 1, {0x7F}, false},
        {"error-control frame without data", 0x705, false, 0, {}, false},
        {"guard request (remote frame)", 0x705, true, 1, {}, false},
        {"upload answer for 0x1000/0",
         0x585,
         false,
         8,
         {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00},
         true},
        {"abort answer for 0x1000/0",
         0x585,
         false,
         8,
         {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06},
         true},
        {"answer for another index", 0x585, false, 8, {0x43, 0x18, 0x10, 0x00, 1, 0, 0, 0}, false},
        {"answer for another sub-index", 0x585, false, 8, {0x43, 0x00, 0x10, 0x01, 1, 0, 0, 0}, false},
        {"answer too short to name the entry", 0x585, false, 3, {0x43, 0x00, 0x10, 0x00}, false},
        {"request for 0x1000/0 (from another master)", 0x605, false, 8, {0x40, 0x00, 0x10, 0x00}, false},
        {"PDO", 0x185, false, 8, {}, false},
    };
    for (const Row& r : rows) {
        ReceivingPort port;
        port.Receive(r.cobId, r.remote, r.dlc, r.data);
        EXPECT_EQ(port.p.port.Nodes().Nodes(), r.enters ? std::vector<int>{5} : std::vector<int>{}) << r.what;
        EXPECT_FALSE(port.lines.Lines().empty()) << r.what << ": every frame is shown";
    }
}

TEST(ReceiveDispatch, NodeListIsUpdatedBeforeTheLineIsShown)
{
    ReceivingPort port;
    std::vector<std::size_t> linesWhenEntered;
    port.p.port.Nodes().SetChangedCallback([&] { linesWhenEntered.push_back(port.lines.Lines().size()); });
    port.Receive(0x705, false, 1, {0x00});
    EXPECT_EQ(linesWhenEntered, (std::vector<std::size_t>{0}));
    EXPECT_EQ(port.lines.Lines().size(), 1u);
    port.p.port.Nodes().SetChangedCallback({});
}

// Every frame that enters a node announces it, a known node too (a node that boots again may be
// another device), and says whether it was a boot-up or a scan answer.
TEST(ReceiveDispatch, EachAnnouncementSaysHowTheNodeMadeItselfKnown)
{
    using Announced = std::pair<int, NodeAnnouncement>;
    ReceivingPort port;
    std::vector<Announced> announced;
    port.p.port.SetAnnouncedCallback(
        [&](int node, NodeAnnouncement how) { announced.emplace_back(node, how); });
    port.Receive(0x705, false, 1, {0x00});
    port.Receive(0x705, false, 1, {0x00});
    port.Receive(0x586, false, 8, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00});
    port.Receive(0x587, false, 8, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06});
    port.Receive(0x705, false, 1, {0x05});
    port.Receive(0x588, false, 8, {0x43, 0x18, 0x10, 0x01, 1, 0, 0, 0});
    port.p.port.SetAnnouncedCallback({});
    port.Receive(0x709, false, 1, {0x00});
    EXPECT_EQ(announced, (std::vector<Announced>{{5, NodeAnnouncement::BootUp},
                                                 {5, NodeAnnouncement::BootUp},
                                                 {6, NodeAnnouncement::ScanAnswer},
                                                 {7, NodeAnnouncement::ScanAnswer}}));
}

// Extended and FD frames never reach CANopen, whatever their identifier and bytes would mean as a
// base frame: no node enters, none is announced, the node monitor keeps what it knew (an NMT stop
// or a boot-up as 29 bits changes nothing), no plot tap hears them. They are shown as raw lines.
TEST(ReceiveDispatch, Layer2FramesNeverReachCanopen)
{
    struct CountingTap : FrameTap {
        void OnFrame(const CanFrame&, std::chrono::steady_clock::time_point) override { ++frames; }
        std::atomic<int> frames{0};
    };
    ReceivingPort port;
    int announced = 0;
    port.p.port.SetAnnouncedCallback([&](int, NodeAnnouncement) { ++announced; });
    auto tap = std::make_shared<CountingTap>();
    port.p.port.Taps().Add(tap);
    // Node 6 is known and operational by its heartbeat before the 29-bit frames come.
    port.Receive(0x706, false, 1, {0x05});
    ASSERT_EQ(announced, 0);
    const auto before = port.p.port.Monitor().Snapshot(std::chrono::steady_clock::now());
    ASSERT_EQ(before.size(), 1u);

    auto layer2 = [](std::uint8_t format, std::uint32_t id, std::initializer_list<std::uint8_t> bytes) {
        CanFrame frame;
        frame.format = format;
        frame.extendedId = (format & kFrameExtended) != 0 ? id : 0;
        frame.cobId = (format & kFrameExtended) != 0 ? 0 : static_cast<std::uint16_t>(id);
        frame.dlc = static_cast<std::uint8_t>(bytes.size());
        SetFrameBytes(frame, std::data(bytes), static_cast<int>(bytes.size()));
        return frame;
    };
    const std::vector<CanFrame> frames = {
        layer2(kFrameExtended, 0x00000000, {0x02, 0x06}),  // NMT stop node 6, as 11 bits
        layer2(kFrameExtended, 0x00000000, {0x81, 0x00}),  // NMT reset all
        layer2(kFrameExtended, 0x705, {0x00}),             // a boot-up of node 5
        layer2(kFrameFd, 0x705, {0x00}),
        layer2(kFrameExtended, 0x706, {0x7f}),  // node 6 pre-operational
        layer2(kFrameFd | kFrameBitRateSwitch, 0x585, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00}),
    };
    port.p.server->Sink()->OnFrames("KVPortal+:0", frames);

    EXPECT_EQ(port.p.port.Nodes().Nodes(), std::vector<int>{});
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(tap->frames.load(), 1) << "the base heartbeat only";
    const auto after = port.p.port.Monitor().Snapshot(std::chrono::steady_clock::now());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].nodeId, 6);
    EXPECT_EQ(after[0].frames, before[0].frames);
    EXPECT_EQ(after[0].state, before[0].state);
    EXPECT_EQ(after[0].stateReport, before[0].stateReport);
    const std::vector<std::string> lines = port.lines.Lines();
    ASSERT_EQ(lines.size(), 1u + frames.size()) << "every frame is shown";
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(lines[1 + i], FormatRawLine(frames[i], false)) << i;
    EXPECT_NE(lines[3].find(" 00000705 0 1 00"), std::string::npos);
}

}  // namespace
}  // namespace orvane
