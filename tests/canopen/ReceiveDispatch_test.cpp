// The receive road of a CANopen port: which frames enter a node, and the order of the hand-overs.
#include <gtest/gtest.h>

#include <array>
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

}  // namespace
}  // namespace orvane
