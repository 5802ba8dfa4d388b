// NMT state machine, boot-up, node guarding, life guarding and heartbeat of the simulated TOVA node.
#include <gtest/gtest.h>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

const SimFrame kBootUp = Data(0x705, {0x00});

TEST(TovaNodeNmtTest, PowerOnSendsBootUpAndEntersPreOperational)
{
    TovaNode node(TovaConfig{});
    RecordingOutput out;
    EXPECT_EQ(node.State(), NmtState::kInitialising);
    node.OnFrame(Sdo(5, 0x40, 0x1000, 0), SimTime{0}, out);  // not powered yet: deaf
    EXPECT_TRUE(out.sent.empty());
    node.PowerOn(SimTime{0}, out);
    EXPECT_EQ(out.Frames(), std::vector<SimFrame>{kBootUp});
    EXPECT_EQ(out.sent[0].delay, SimTime{0});
    EXPECT_EQ(node.State(), NmtState::kPreOperational);
}

struct NmtStep {
    SimFrame frame;
    NmtState expected;
    bool bootUp;
};

TEST(TovaNodeNmtTest, CommandsMoveTheStateMachine)
{
    constexpr auto kPre = NmtState::kPreOperational;
    constexpr auto kOp = NmtState::kOperational;
    constexpr auto kStop = NmtState::kStopped;
    const NmtStep steps[] = {
        {Nmt(0x01, 5), kOp, false},         // start, addressed
        {Nmt(0x02, 6), kOp, false},         // another node's stop
        {Nmt(0x02, 0), kStop, false},       // stop, all nodes
        {Nmt(0x80, 5), kPre, false},        // pre-operational from stopped
        {Nmt(0x01, 0), kOp, false},         // start, all nodes
        {Nmt(0x80, 0), kPre, false},        // pre-operational from operational
        {Nmt(0x02, 5), kStop, false},       // stop from pre-operational
        {Nmt(0x01, 5), kOp, false},         // start from stopped
        {Nmt(0x55, 5), kOp, false},         // unknown command
        {Data(0x000, {0x02}), kOp, false},  // too short
        {Nmt(0x81, 5), kPre, true},         // reset node
        {Nmt(0x01, 5), kOp, false},         //
        {Nmt(0x82, 0), kPre, true},         // reset communication, all nodes
        {Nmt(0x02, 5), kStop, false},       //
        {Nmt(0x81, 0), kPre, true},         // reset node from stopped
        {Nmt(0x82, 7), kPre, false},        // another node's reset
    };
    TovaHarness h;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const auto sent = h.Deliver(steps[i].frame);
        EXPECT_EQ(h.node.State(), steps[i].expected);
        EXPECT_EQ(sent, steps[i].bootUp ? std::vector<SimFrame>{kBootUp} : std::vector<SimFrame>{});
    }
}

TEST(TovaNodeNmtTest, SdoIsServedOnlyInPreOperationalAndOperational)
{
    TovaHarness h;
    const struct {
        SimFrame nmt;
        bool answers;
    } cases[] = {{Nmt(0x80, 5), true}, {Nmt(0x01, 5), true}, {Nmt(0x02, 5), false}, {Nmt(0x80, 5), true}};
    for (const auto& c : cases) {
        h.Deliver(c.nmt);
        EXPECT_EQ(h.Deliver(Sdo(5, 0x40, 0x1000, 0)).size(), c.answers ? 1u : 0u);
        EXPECT_EQ(h.Deliver(Sdo(5, 0x2F, 0x2200, 0, 9)).size(), c.answers ? 1u : 0u);
    }
    h.Deliver(Nmt(0x02, 5));
    h.Deliver(Sdo(5, 0x2F, 0x2200, 0, 77));  // ignored while stopped
    h.Deliver(Nmt(0x80, 5));
    EXPECT_EQ(h.Read(0x2200, 0), 9u);
}

TEST(TovaNodeNmtTest, GuardingAnswersStateWithAlternatingToggle)
{
    TovaHarness h;
    const auto guard = [&h] {
        const auto answers = h.Deliver(Remote(0x705));
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? -1 : int{answers[0].data[0]};
    };
    EXPECT_EQ(guard(), 0x7F);
    EXPECT_EQ(guard(), 0xFF);
    h.Deliver(Nmt(0x01, 5));
    EXPECT_EQ(guard(), 0x05);
    EXPECT_EQ(guard(), 0x85);
    h.Deliver(Nmt(0x02, 5));
    EXPECT_EQ(guard(), 0x04);  // guarding goes on while stopped
    EXPECT_EQ(guard(), 0x84);
    h.Deliver(Nmt(0x82, 5));  // reset communication starts the toggle afresh
    EXPECT_EQ(guard(), 0x7F);
    // Answers are DLC 1 data frames on 0x700 + node; a data frame on 0x705 is not a request.
    const auto answers = h.Deliver(Remote(0x705));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], Data(0x705, {0xFF}));
    EXPECT_TRUE(h.Deliver(Data(0x705, {0x00})).empty());
    EXPECT_TRUE(h.Deliver(Remote(0x706)).empty());
}

TEST(TovaNodeNmtTest, HeartbeatEveryProducerTimeWithTheCurrentState)
{
    TovaHarness h;
    EXPECT_TRUE(OnCob(h.RunUntil(2s), 0x705).empty());  // no heartbeat by default
    ASSERT_TRUE(h.Write(0x1017, 0, 250));
    const SimTime start = h.now;
    std::vector<SimTime> times;
    for (auto wake = h.node.NextWake(); wake && *wake <= start + 1s; wake = h.node.NextWake()) {
        h.now = *wake;
        const std::size_t before = h.out.sent.size();
        h.node.Tick(h.now, h.out);
        for (const SimFrame& f : h.Since(before)) {
            if (f.cobId == 0x705) {
                EXPECT_EQ(f, Data(0x705, {0x7F}));
                times.push_back(h.now - start);
            }
        }
    }
    EXPECT_EQ(times, (std::vector<SimTime>{250ms, 500ms, 750ms, 1000ms}));
    h.Deliver(Nmt(0x02, 5));
    EXPECT_EQ(OnCob(h.RunFor(250ms), 0x705), std::vector<SimFrame>{Data(0x705, {0x04})});
    ASSERT_TRUE(h.Deliver(Nmt(0x80, 5)).empty());
    ASSERT_TRUE(h.Write(0x1017, 0, 0));
    EXPECT_TRUE(OnCob(h.RunFor(3s), 0x705).empty());
}

TEST(TovaNodeNmtTest, LifeGuardingRaisesAndClearsAnEmergency)
{
    TovaHarness h;
    ASSERT_TRUE(h.Write(0x100C, 0, 100));
    ASSERT_TRUE(h.Write(0x100D, 0, 3));
    EXPECT_TRUE(OnCob(h.RunFor(1s), 0x085).empty());  // not armed before the first guard request
    h.Deliver(Remote(0x705));
    EXPECT_TRUE(OnCob(h.RunFor(299ms), 0x085).empty());
    h.Deliver(Remote(0x705));  // in time: the life time starts again
    EXPECT_TRUE(OnCob(h.RunFor(299ms), 0x085).empty());
    EXPECT_EQ(OnCob(h.RunFor(1ms), 0x085),
              std::vector<SimFrame>{Data(0x085, {0x30, 0x81, 0x11, 0, 0, 0, 0, 0})});
    EXPECT_EQ(h.Read(0x1001, 0), 0x11u);
    EXPECT_TRUE(OnCob(h.RunFor(2s), 0x085).empty());  // one emergency per loss
    const auto resumed = h.Deliver(Remote(0x705));
    EXPECT_EQ(OnCob(resumed, 0x085), std::vector<SimFrame>{Data(0x085, {0, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(h.Read(0x1001, 0), 0u);
}

TEST(TovaNodeNmtTest, AutoStartGoesOperationalAfterBootUp)
{
    TovaHarness h;
    ASSERT_TRUE(h.Write(0x3200, 2, 1));
    ASSERT_TRUE(h.Write(0x1010, 1, 0x65766173));
    EXPECT_EQ(h.Deliver(Nmt(0x81, 5)), std::vector<SimFrame>{kBootUp});
    EXPECT_EQ(h.node.State(), NmtState::kOperational);
}

}  // namespace
}  // namespace orvane::sim::test
