// Two devices answering for one node ID: the ledger that notices a second answer to one request,
// the failure of the transactions with that node, the error notice told once, and the bus scan.
#include <gtest/gtest.h>

#include <thread>

#include "canopen/CanopenConnection.h"
#include "canopen/NetworkCommands.h"
#include "canopen/SdoAnswerLedger.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "sim/SimServer.h"
#include "support/FakeCanopenPort.h"
#include "support/ManualSimClock.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::array<std::uint8_t, 8>;
using Clock = SdoAnswerLedger::Clock;

// Builds an 8-byte SDO frame: byte 0 is the command, bytes 1–2 the index low byte first, byte 3
// the subindex, and the rest zero. For example, Sdo(0x605, 0x40, 0x1018, 1) gives 40 18 10 01 00
// 00 00 00 on identifier 0x605.
CanFrame Sdo(int cobId, std::uint8_t command, std::uint16_t index, std::uint8_t sub)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cobId);
    frame.dlc = 8;
    frame.data = {
        command, static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8), sub, 0, 0, 0,
        0};
    return frame;
}

// Requests and answers of node 5 in order, at the times given; which answers are second ones.
TEST(SdoAnswerLedger, SecondAnswersTable)
{
    // One frame of the script, sent at an offset from the start time. The second flag only matters
    // for answer frames; request steps expect false.
    struct Step {
        CanFrame frame;
        std::chrono::milliseconds at;
        bool second;  // for answers: whether it is a second one
    };
    // Requests to node 5 use identifier 0x600 + 5 and its answers use 0x580 + 5. The commands are
    // CANopen SDO ones: 0x40 upload request, 0x23 download request, 0x43 upload answer, 0x60
    // download confirmation, 0x80 abort.
    const CanFrame upload = Sdo(0x605, 0x40, 0x1000, 0);
    const CanFrame download = Sdo(0x605, 0x23, 0x1000, 0);
    const CanFrame uploaded = Sdo(0x585, 0x43, 0x1000, 0);
    const CanFrame confirmed = Sdo(0x585, 0x60, 0x1000, 0);
    const CanFrame aborted = Sdo(0x585, 0x80, 0x1000, 0);
    // Node 6's answer channel, and node 5's answer for entry 0x1018 sub 1. Neither matches a
    // request to node 5 for 0x1000 sub 0.
    const CanFrame otherNode = Sdo(0x586, 0x43, 0x1000, 0);
    const CanFrame otherEntry = Sdo(0x585, 0x43, 0x1018, 1);
    struct Row {
        const char* what;
        std::vector<Step> steps;
    };
    // Each row starts with a fresh ledger. The timings show the ledger forgets after a while: an
    // answer at 3000 ms to a request made at 0 ms is not a second answer, and neither is a repeat
    // 2000 ms after the first answer, while a repeat at 2 ms is.
    const Row rows[] = {
        {"one answer", {{upload, 0ms, false}, {uploaded, 1ms, false}}},
        {"two answers", {{upload, 0ms, false}, {uploaded, 1ms, false}, {uploaded, 2ms, true}}},
        {"asked again, answered again",
         {{upload, 0ms, false}, {uploaded, 1ms, false}, {upload, 2ms, false}, {uploaded, 3ms, false}}},
        {"a confirmation and an abort",
         {{download, 0ms, false}, {confirmed, 1ms, false}, {aborted, 2ms, true}}},
        {"an abort answers the request awaiting one",
         {{upload, 0ms, false}, {download, 0ms, false}, {uploaded, 1ms, false}, {aborted, 2ms, false}}},
        {"an answer nobody asked for", {{uploaded, 0ms, false}, {uploaded, 1ms, false}}},
        {"answers of other nodes and entries",
         {{upload, 0ms, false}, {uploaded, 1ms, false}, {otherNode, 2ms, false}, {otherEntry, 2ms, false}}},
        {"a late answer to a request nobody waits for any more",
         {{upload, 0ms, false}, {uploaded, 3000ms, false}}},
        {"an upload answer does not answer a download",
         {{download, 0ms, false}, {confirmed, 1ms, false}, {uploaded, 2ms, false}}},
        {"long after the first answer",
         {{upload, 0ms, false}, {uploaded, 1ms, false}, {uploaded, 2000ms, false}}},
    };
    for (const Row& r : rows) {
        SdoAnswerLedger ledger;
        const Clock::time_point start = Clock::time_point{} + 100s;
        for (std::size_t i = 0; i < r.steps.size(); ++i) {
            const Step& step = r.steps[i];
            // Every step goes to both OnRequest and OnAnswer, so the expectations rely on the
            // ledger telling requests from answers by the frame itself.
            ledger.OnRequest(step.frame, start + step.at);
            EXPECT_EQ(ledger.OnAnswer(step.frame, start + step.at), step.second) << r.what << ", step " << i;
        }
    }
}

// RecordConflict returns whether the notice should be told now. It is true for a node's first
// conflict, false for a repeat within kConflictNoticeInterval, and true again once that interval
// has passed. Each node is timed separately.
TEST(SdoAnswerLedger, AConflictIsToldOncePerIntervalAndRemembered)
{
    SdoAnswerLedger ledger;
    const Clock::time_point start = Clock::time_point{} + 100s;
    EXPECT_TRUE(ledger.RecordConflict(5, AnsweredTwiceText(5), start));
    EXPECT_FALSE(ledger.RecordConflict(5, AnsweredTwiceText(5), start + 1s));
    EXPECT_TRUE(ledger.RecordConflict(6, TwoStatesText(6), start + 1s)) << "another node is told at once";
    EXPECT_TRUE(ledger.RecordConflict(5, AnsweredTwiceText(5),
                                      start + SdoAnswerLedger::kConflictNoticeInterval + 1s));
    // ConflictSince finds the text recorded for a node from the given time on. Node 6's conflict
    // at start + 1 s is not found from start + 2 s. ConflictsSince lists both conflicts, node 5
    // first.
    EXPECT_EQ(ledger.ConflictSince(5, start), "node 5 answered twice: two devices may share node ID 5");
    EXPECT_EQ(ledger.ConflictSince(7, start), std::nullopt);
    EXPECT_EQ(ledger.ConflictSince(6, start + 2s), std::nullopt);
    EXPECT_EQ(ledger.ConflictsSince(start),
              (std::vector<std::pair<int, std::string>>{
                  {5, "node 5 answered twice: two devices may share node ID 5"},
                  {6, "node 6 reports two NMT states at once: two devices may share node ID 6"}}));
}

// A scripted port whose node 5 answers every request twice, as two devices with one ID do.
struct TwinAnswers : test::FakeCanopenPort {
    // Collects the lines the port reports, so the tests can count notices.
    test::RecordingSink lines;
    // The 2 s given here is the same value SdoFailureReason receives below.
    SdoClient sdo{port, 2s};
    TwinAnswers() { port.SetMessageSink(&lines); }
    // The destructor body runs before the members are destroyed, so the port closes while lines
    // and sdo still exist.
    ~TwinAnswers() { port.Close(); }

    // Uploads index/sub 0 from node 5 while a helper thread plays the node. The helper waits for
    // the request to reach the fake server, then delivers the given number of identical answers on
    // 0x585. Each answer is 0x4B (expedited upload, two data bytes) carrying the value 0x1234.
    SdoResult Read(std::uint16_t index, int answers)
    {
        // Records the write count before the upload so the helper can tell when this request has
        // gone out. An answer sent earlier would find no pending request.
        const std::size_t before = server->Writes().size();
        std::thread answerer([&] {
            while (server->Writes().size() == before) std::this_thread::yield();
            const Bytes answer{0x4B,
                               static_cast<std::uint8_t>(index & 0xFF),
                               static_cast<std::uint8_t>(index >> 8),
                               0,
                               0x34,
                               0x12,
                               0,
                               0};
            for (int i = 0; i < answers; ++i)
                test::Receive(*server->Sink(), "KVPortal+:0", 0x585, false, 8, answer.data());
        });
        const SdoResult result = sdo.Upload(5, index, 0);
        // Joining after Upload returns means every answer, the late second one included, has been
        // handed to the sink before the next Read starts.
        answerer.join();
        return result;
    }
};

TEST(SharedNodeId, ASecondAnswerFailsTheNodesTransactionsAndIsToldOnceAsAnError)
{
    TwinAnswers p;
    ASSERT_TRUE(p.Read(0x2000, 1).Ok()) << "one device: no conflict";
    // The second answer may come after the first settled the transaction: the next one fails.
    p.Read(0x2001, 2);
    const SdoResult next = p.Read(0x2002, 2);
    EXPECT_EQ(next.outcome, SdoResult::Outcome::Conflict);
    EXPECT_EQ(SdoFailureReason(next, 2s), "node 5 answered twice: two devices may share node ID 5");
    // Five more doubled reads fall within one notice interval, so they must add no further notice
    // line.
    for (std::uint16_t index = 0x2003; index < 0x2008; ++index) p.Read(index, 2);
    EXPECT_EQ(p.lines.Count("node 5 answered twice: two devices may share node ID 5"), 1);
    EXPECT_EQ(p.lines.Count("*ERROR*: node 5 answered twice"), 1) << "marked as an error";
}

TEST(SharedNodeId, HeartbeatsOfTwoStatesAreToldAsAnError)
{
    TwinAnswers p;
    // Heartbeats on 0x705 alternate between CANopen NMT states 0x05 (operational) and 0x7F
    // (pre-operational), as two devices in different states would send them.
    for (std::uint8_t state : {0x05, 0x7F, 0x05, 0x7F}) {
        const std::uint8_t data[8] = {state};
        test::Receive(*p.server->Sink(), "KVPortal+:0", 0x705, false, 1, data);
    }
    EXPECT_EQ(
        p.lines.Count("*ERROR*: node 5 reports two NMT states at once: two devices may share node ID 5"), 1);
    // Once this conflict is recorded, even a read answered only once fails with Conflict.
    EXPECT_EQ(p.Read(0x2000, 1).outcome, SdoResult::Outcome::Conflict);
}

// Two simulated nodes with ID 5 and one with ID 6 on a simulated bus.
TEST(SharedNodeId, TheScanTellsTheSharedNodeId)
{
    // The first value of each spec is the node ID, giving two nodes with ID 5 and one with ID 6.
    const std::vector<SimNodeSpec> nodes{{5, 42}, {5, 42}, {6, 42}};
    auto clock = std::make_shared<test::ManualSimClock>();
    const auto bus = test::SimBusOnClock("twins", nodes, false, clock);
    auto registry = std::make_shared<ComponentRegistry>();
    // The factory builds a SimServer of the same nodes. The "twins" bus name given to Initialise
    // is the bus made above on the manual clock.
    registry->Bind("KVPortal+",
                   ServerFactory{[nodes] { return std::make_shared<sim::SimServer>(nodes, false); }, {}});
    test::RecordingSink lines;
    CanopenConnection port{registry};
    port.SetMessageSink(&lines);
    ASSERT_EQ(port.Connect(0), PortConnected);
    ASSERT_EQ(port.Initialise(std::string("twins"), std::string("125000")), 0);
    // Let the boot-ups pass first: the scan's answers are what counts.
    ASSERT_TRUE(lines.WaitFor(" 706 0 1 00"));
    ScanBus(port);
    EXPECT_TRUE(lines.WaitFor("*ERROR*: node 5 answered twice: two devices may share node ID 5"));
    // After the advance, the count shows the conflict was told once, even though both twins
    // answered each scan request.
    ASSERT_TRUE(clock->Advance(100ms));  // every answer, and whatever the nodes send for 100 ms more
    EXPECT_EQ(lines.Count("answered twice"), 1);
    // Searching from the clock's zero point covers every recorded conflict, and only node 5 has
    // one.
    EXPECT_EQ(port.Sdo().Ledger().ConflictsSince(Clock::time_point{}).size(), 1u) << "node 6 is alone";
    port.Close();
}

}  // namespace
}  // namespace orvane
