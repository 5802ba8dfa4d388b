// Node states, heartbeat intervals and loss, guard toggles and emergencies from scripted frames on
// a controlled clock, and the rows of the "Node Overview" window made from them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>

#include "canopen/EmergencyCodes.h"
#include "canopen/NodeMonitor.h"
#include "canopen/NodeOverviewRows.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = NodeMonitor::Clock;

// The DLC is the number of bytes given, or 0 for a remote request.
CanFrame Frame(int cobId, std::initializer_list<std::uint8_t> data, bool remote = false)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cobId);
    frame.rtr = remote ? 1 : 0;
    frame.dlc = static_cast<std::uint8_t>(remote ? 0 : data.size());
    std::copy(data.begin(), data.end(), frame.data.begin());
    return frame;
}

// Times are offsets from start; Node() looks the ID up in a snapshot taken at that offset and
// returns nullopt when it is absent.
class NodeMonitorTest : public testing::Test {
protected:
    void Receive(const CanFrame& frame, Clock::duration at) { monitor.OnReceived(frame, start + at); }
    std::optional<NodeStatus> Node(int id, Clock::duration at) const
    {
        for (const NodeStatus& status : monitor.Snapshot(start + at)) {
            if (status.nodeId == id) return status;
        }
        return std::nullopt;
    }

    NodeMonitor monitor;
    const Clock::time_point start = Clock::time_point{} + 1000s;
};

TEST_F(NodeMonitorTest, OnlyFramesANodeSendsMakeItSeen)
{
    Receive(Frame(0x080, {}), 0s);                  // SYNC
    Receive(Frame(0x000, {0x01, 0x05}), 0s);        // NMT from a master
    Receive(Frame(0x605, {0x40, 0, 0x10, 0}), 0s);  // SDO request of another master
    Receive(Frame(0x205, {1}), 0s);                 // receive PDO of node 5
    Receive(Frame(0x705, {}, true), 0s);            // guard request
    EXPECT_TRUE(monitor.Snapshot(start).empty());

    // Frames a node transmits give its ID from the COB-ID: 0x283 gives node 3, SDO answer 0x585
    // gives node 5, 0x18a gives node 10. Snapshots come back sorted by ID.
    Receive(Frame(0x283, {1, 0, 2, 3}), 1s);
    Receive(Frame(0x585, {0x43, 0, 0x10, 0, 1, 2, 3, 4}), 2s);
    Receive(Frame(0x18a, {1, 2}), 3s);
    const std::vector<NodeStatus> nodes = monitor.Snapshot(start + 4s);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].nodeId, 3);
    EXPECT_EQ(nodes[1].nodeId, 5);
    EXPECT_EQ(nodes[2].nodeId, 10);
    EXPECT_EQ(nodes[1].lastSeen, start + 2s);
    EXPECT_FALSE(nodes[1].state) << "no NMT report yet";
}

TEST_F(NodeMonitorTest, BootUpThenHeartbeatsGiveStateAndInterval)
{
    Receive(Frame(0x705, {0x00}), 0ms);
    std::optional<NodeStatus> node = Node(5, 0ms);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->state, 0x00);
    EXPECT_EQ(node->stateReport, NmtReport::BootUp);

    Receive(Frame(0x705, {0x7F}), 100ms);
    Receive(Frame(0x705, {0x7F}), 600ms);
    // The interval is the last gap between heartbeats, 600 ms to 1100 ms = 500 ms.
    Receive(Frame(0x705, {0x05}), 1100ms);
    node = Node(5, 1200ms);
    EXPECT_EQ(node->state, 0x05);
    EXPECT_EQ(node->stateReport, NmtReport::Heartbeat);
    EXPECT_EQ(node->heartbeatInterval, 500ms);
    EXPECT_FALSE(node->heartbeatLost);
}

TEST_F(NodeMonitorTest, HeartbeatsThatStopAreMarkedLostUntilTheyReturn)
{
    for (int beat = 0; beat < 5; ++beat) Receive(Frame(0x707, {0x05}), beat * 200ms);
    // Last beat at 800 ms, interval 200 ms: overdue after 1200 ms.
    EXPECT_FALSE(Node(7, 1200ms)->heartbeatLost);
    // The boundary is strict: exactly 1200 ms is not yet lost, 1201 ms is.
    EXPECT_TRUE(Node(7, 1201ms)->heartbeatLost);
    // Other frames of the node are no heartbeats.
    Receive(Frame(0x287, {0, 0, 1, 2}), 1300ms);
    EXPECT_TRUE(Node(7, 1300ms)->heartbeatLost);

    // A heartbeat clears the loss at once.
    Receive(Frame(0x707, {0x05}), 5s);
    std::optional<NodeStatus> node = Node(7, 5s);
    EXPECT_FALSE(node->heartbeatLost);
    EXPECT_EQ(node->heartbeatInterval, 200ms) << "the gap is no interval";
    // A node that never sent a heartbeat is never marked.
    Receive(Frame(0x708, {0x00}), 0s);
    // Only a boot-up was seen, so there is no interval to be overdue on, even 60 s later.
    EXPECT_FALSE(Node(8, 60s)->heartbeatLost);
}

TEST_F(NodeMonitorTest, GuardAnswersAlternateTheirToggleBit)
{
    // Bit 7 of the answer is the toggle and the rest is the state: 0x85 is toggle 1 with state
    // 0x05.
    struct Step {
        bool request;  // a guard request precedes the answer
        std::uint8_t answer;
        std::uint8_t state;
        std::uint32_t toggleErrors;
    };
    // After a boot-up the first answer carries toggle 0, then 1, 0, ...
    const Step steps[] = {
        {true, 0x7F, 0x7F, 0},   // toggle 0: right
        {true, 0x85, 0x05, 0},   // toggle 1: right
        {true, 0x05, 0x05, 0},   // toggle 0: right; with a request pending it is no heartbeat
        {true, 0x05, 0x05, 1},   // toggle 0 again: wrong
        {false, 0x84, 0x04, 1},  // toggle 1, unrequested but toggled: a guard answer, right
        {true, 0x84, 0x04, 2},   // toggle 1 again: wrong
    };
    // A boot-up first, so the first answer is expected with toggle 0.
    Receive(Frame(0x709, {0x00}), 0s);
    int at = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(at);
        CanFrame request = Frame(0x709, {}, true);
        // Only OnSent records this program's own request; steps without one check the unrequested
        // case.
        if (step.request) monitor.OnSent(request, start + std::chrono::seconds(at));
        Receive(Frame(0x709, {step.answer}), std::chrono::seconds(at));
        const std::optional<NodeStatus> node = Node(9, std::chrono::seconds(at));
        EXPECT_EQ(node->state, step.state);
        EXPECT_EQ(node->stateReport, NmtReport::GuardAnswer);
        EXPECT_EQ(node->toggleErrors, step.toggleErrors);
        // Guard answers never yield a heartbeat interval.
        EXPECT_FALSE(node->heartbeatInterval);
        ++at;
    }
    // A boot-up starts the toggle again at 0.
    Receive(Frame(0x709, {0x00}), 20s);
    monitor.OnSent(Frame(0x709, {}, true), start + 21s);
    Receive(Frame(0x709, {0x7F}), 21s);
    // After the boot-up, 0x7F with toggle 0 is right, so the count stays 2.
    EXPECT_EQ(Node(9, 21s)->toggleErrors, 2u);
    // Another master's request counts as well.
    Receive(Frame(0x709, {}, true), 22s);
    Receive(Frame(0x709, {0x7F}), 22s);
    EXPECT_EQ(Node(9, 22s)->toggleErrors, 3u) << "toggle 0 twice";
}

TEST_F(NodeMonitorTest, EmergenciesAreCountedWithTheLastCode)
{
    // The node is 0x086 - 0x080 = 6. The code is bytes 0 and 1 little-endian, {0x10, 0x23} giving
    // 0x2310, and byte 2 is the error register.
    Receive(Frame(0x086, {0x30, 0x81, 0x11, 0, 0, 0, 0, 0}), 1s);
    Receive(Frame(0x086, {0x10, 0x23, 0x03, 1, 2, 3, 4, 5}), 2s);
    std::optional<NodeStatus> node = Node(6, 2s);
    EXPECT_EQ(node->emergencies, 2u);
    ASSERT_TRUE(node->lastEmergency);
    EXPECT_EQ(node->lastEmergency->code, 0x2310);
    EXPECT_EQ(node->lastEmergency->errorRegister, 0x03);
    // Too short to hold a code: counted, no code.
    Receive(Frame(0x086, {0x30}), 3s);
    node = Node(6, 3s);
    EXPECT_EQ(node->emergencies, 3u);
    EXPECT_FALSE(node->lastEmergency);
}

// Two callback threads and a sending thread feed the monitor while the window thread takes
// snapshots: every frame is counted once.
TEST_F(NodeMonitorTest, FedFromSeveralThreadsWhileSnapshotsAreTaken)
{
    constexpr int kFrames = 20000;
    // Each feeder sends node n a heartbeat and a PDO per millisecond, so each node sees 2 × 20000
    // frames with a 1 ms heartbeat interval.
    auto feed = [&](int node) {
        for (int i = 0; i < kFrames; ++i) {
            Receive(Frame(0x700 + node, {0x05}), std::chrono::milliseconds(i));
            Receive(Frame(0x280 + node, {1, 0, 2, 3}), std::chrono::milliseconds(i));
        }
    };
    std::thread a(feed, 1);
    std::thread b(feed, 2);
    // Guard requests for node 3 are only sent, never answered, so node 3 must not appear: only two
    // nodes are expected.
    std::thread guard([&] {
        for (int i = 0; i < kFrames; ++i) monitor.OnSent(Frame(0x703, {}, true), start);
    });
    std::size_t seen = 0;
    // Snapshots taken mid-feed may see fewer nodes, but never more than the two fed.
    for (int i = 0; i < 200; ++i) seen = std::max(seen, monitor.Snapshot(start).size());
    a.join();
    b.join();
    guard.join();
    const std::vector<NodeStatus> nodes = monitor.Snapshot(start + 1s);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].frames, 2u * kFrames);
    EXPECT_EQ(nodes[1].frames, 2u * kFrames);
    EXPECT_EQ(nodes[0].heartbeatInterval, 1ms);
    EXPECT_LE(seen, 2u);
    monitor.Clear();
    EXPECT_TRUE(monitor.Snapshot(start).empty());
}

// Heartbeats of node 5 (and NMT commands) in order, one second apart: whether the last one shows two
// devices sharing the node ID.
TEST_F(NodeMonitorTest, HeartbeatsFlippingBackWithoutACommandShowTwoDevices)
{
    const CanFrame bootUp = Frame(0x705, {0x00});
    const CanFrame operational = Frame(0x705, {0x05});
    const CanFrame preOperational = Frame(0x705, {0x7F});
    const CanFrame startAll = Frame(0x000, {0x01, 0x00});
    const CanFrame enterPreOperational5 = Frame(0x000, {0x80, 0x05});
    const CanFrame startOther = Frame(0x000, {0x01, 0x06});
    struct Row {
        const char* what;
        std::vector<CanFrame> frames;
        bool twoDevices;
    };
    const Row rows[] = {
        {"steady operational", {operational, operational, operational}, false},
        {"one change on a command", {preOperational, startAll, operational, operational}, false},
        {"alternating states", {operational, preOperational, operational}, true},
        {"boot-up while another reports operational",
         {operational, bootUp, preOperational, operational, preOperational},
         true},
        {"a reboot into operational", {operational, bootUp, operational, operational}, false},
        {"back and forth on commands",
         {operational, enterPreOperational5, preOperational, startAll, operational},
         false},
        {"a command for another node does not count",
         {operational, preOperational, startOther, operational},
         true},
        {"a change without a command is no proof by itself",
         {operational, preOperational, preOperational},
         false},
    };
    // A fresh monitor per row, frames one second apart; OnReceived reports the flag for each
    // frame, and only the last frame's result is compared.
    for (const Row& r : rows) {
        NodeMonitor fresh;
        bool shown = false;
        for (std::size_t i = 0; i < r.frames.size(); ++i)
            shown = fresh.OnReceived(r.frames[i], start + std::chrono::seconds(i));
        EXPECT_EQ(shown, r.twoDevices) << r.what;
    }
}

// NMT commands this program sent, here to node 5, explain each state change just as heard commands
// do, so the last heartbeat does not show two devices.
TEST_F(NodeMonitorTest, ACommandThisProgramSentCountsLikeOneHeard)
{
    Receive(Frame(0x705, {0x05}), 0s);
    monitor.OnSent(Frame(0x000, {0x80, 0x05}), start + 1s);
    Receive(Frame(0x705, {0x7F}), 2s);
    monitor.OnSent(Frame(0x000, {0x01, 0x05}), start + 3s);
    EXPECT_FALSE(monitor.OnReceived(Frame(0x705, {0x05}), start + 4s));
}

TEST(EmergencyCodes, StandardMeanings)
{
    // Some codes have their own names, others are named by their range (0xFF42 as device specific,
    // 0xF001 as additional functions); 0x0001 and 0xA000 fall under no name.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0000, "Error reset or no error"},
        {0x1000, "Generic error"},
        {0x2310, "Current, device output side"},
        {0x3210, "Voltage inside the device"},
        {0x4000, "Temperature"},
        {0x5030, "Device hardware"},
        {0x8110, "CAN overrun (objects lost)"},
        {0x8130, "Life guard error or heartbeat error"},
        {0x8250, "RPDO timeout"},
        {0x8301, "Monitoring"},
        {0xFF42, "Device specific"},
        {0xF001, "Additional functions"},
        {0x0001, "Unknown error code"},
        {0xA000, "Unknown error code"},
    };
    for (const auto& [code, meaning] : cases)
        EXPECT_EQ(EmergencyCodeMeaning(code), meaning) << std::hex << code;
}

TEST_F(NodeMonitorTest, OverviewRowsShowTheNodeAsItStands)
{
    // Heartbeats at 0, 1000 and 2000 ms give a 1000 ms interval. The emergency at 2500 ms is the
    // last frame, so at 3000 ms it was seen 0.5 s ago.
    for (int beat = 0; beat < 3; ++beat) Receive(Frame(0x705, {0x05}), beat * 1000ms);
    Receive(Frame(0x085, {0x30, 0x81, 0x11, 0, 0, 0, 0, 0}), 2500ms);
    NodeOverviewRow row = MakeNodeOverviewRow(*Node(5, 3000ms), start + 3000ms);
    EXPECT_EQ(row.texts[kNodeColumn], "5");
    EXPECT_EQ(row.texts[kStateColumn], "Operational (heartbeat)");
    EXPECT_EQ(row.texts[kLastSeenColumn], "0.5 s ago");
    EXPECT_EQ(row.texts[kHeartbeatColumn], "1000 ms");
    EXPECT_EQ(row.texts[kEmergencyCountColumn], "1");
    EXPECT_EQ(row.texts[kLastEmergencyColumn], "0x8130 Life guard error or heartbeat error, register 0x11");
    // The row is faulty because an emergency with a nonzero register was received.
    EXPECT_TRUE(row.faulty);
    EXPECT_FALSE(row.heartbeatLost);

    // At 4500 ms the last heartbeat (2000 ms) is overdue. The last-seen key is the plain number of
    // seconds, 4500 - 2500 = 2000 ms = 2.0.
    row = MakeNodeOverviewRow(*Node(5, 4500ms), start + 4500ms);
    EXPECT_EQ(row.texts[kHeartbeatColumn], "1000 ms - LOST");
    EXPECT_TRUE(row.heartbeatLost);
    EXPECT_DOUBLE_EQ(row.keys[kLastSeenColumn], 2.0);

    // State 0x12 has no name and is shown as unknown. With a single heartbeat there is no
    // interval, so the count is shown instead, and with no emergency the row is not faulty.
    Receive(Frame(0x70c, {0x00}), 0s);
    Receive(Frame(0x70c, {0x12}), 1s);
    row = MakeNodeOverviewRow(*Node(12, 1s), start + 1s);
    EXPECT_EQ(row.texts[kStateColumn], "Unknown (0x12) (heartbeat)");
    EXPECT_EQ(row.texts[kHeartbeatColumn], "1 heartbeat");
    EXPECT_EQ(row.texts[kLastEmergencyColumn], "-");
    EXPECT_FALSE(row.faulty);
    EXPECT_EQ(NodeOverviewHeaders()[kStateColumn], "NMT state");
}

}  // namespace
}  // namespace orvane
