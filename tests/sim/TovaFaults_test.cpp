// Fault injection of the simulated TOVA node: latency, lost answers, chosen aborts and answers,
// silence.
#include <gtest/gtest.h>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

// Which of n uploads of 0x1000 were answered.
std::vector<bool> AnsweredUploads(TovaHarness& h, int n)
{
    std::vector<bool> answered;
    for (int i = 0; i < n; ++i) answered.push_back(!h.Deliver(Sdo(h.Id(), 0x40, 0x1000, 0)).empty());
    return answered;
}

TEST(TovaFaultsTest, LatencyDelaysAnswersOnly)
{
    TovaConfig config;
    config.faults.answerLatency = 40ms;
    config.nodeId = 6;
    TovaHarness h(config);
    ASSERT_EQ(h.out.sent.size(), 1u);
    EXPECT_EQ(h.out.sent[0].delay, SimTime{0});  // boot-up
    h.Deliver(Sdo(6, 0x40, 0x1000, 0));
    h.Deliver(Remote(0x706));
    ASSERT_EQ(h.out.sent.size(), 3u);
    EXPECT_EQ(h.out.sent[1].delay, 40ms);
    EXPECT_EQ(h.out.sent[2].delay, 40ms);
    h.node.Faults().answerLatency = 0ms;
    h.Deliver(Sdo(6, 0x40, 0x1000, 0));
    EXPECT_EQ(h.out.sent.back().delay, SimTime{0});
}

TEST(TovaFaultsTest, EveryNthAnswerIsLostButTheRequestTakesEffect)
{
    TovaConfig config;
    config.faults.dropEveryNth = 3;
    TovaHarness h(config);
    EXPECT_EQ(AnsweredUploads(h, 6), (std::vector<bool>{true, true, false, true, true, false}));
    EXPECT_TRUE(h.Deliver(Sdo(5, 0x2F, 0x2200, 0, 33)).size() == 1u);
    EXPECT_TRUE(h.Deliver(Sdo(5, 0x2F, 0x2200, 0, 44)).size() == 1u);
    EXPECT_TRUE(h.Deliver(Sdo(5, 0x2F, 0x2200, 0, 55)).empty());  // lost confirmation
    h.node.Faults().dropEveryNth = 0;
    EXPECT_EQ(h.Read(0x2200, 0), 55u);
    // Guard answers count as answers too, and keep toggling when lost.
    h.node.Faults().dropEveryNth = 2;
    const auto first = h.Deliver(Remote(0x705));
    EXPECT_TRUE(h.Deliver(Remote(0x705)).empty());
    const auto third = h.Deliver(Remote(0x705));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(first[0].data[0], third[0].data[0]);
}

TEST(TovaFaultsTest, RandomLossesFollowTheSeed)
{
    const auto pattern = [](std::uint64_t seed, double probability) {
        TovaConfig config;
        config.seed = seed;
        config.faults.dropProbability = probability;
        TovaHarness h(config);
        return AnsweredUploads(h, 64);
    };
    const auto a = pattern(7, 0.5);
    EXPECT_EQ(a, pattern(7, 0.5));
    EXPECT_NE(a, pattern(8, 0.5));
    const auto lost = std::count(a.begin(), a.end(), false);
    EXPECT_GT(lost, 10);
    EXPECT_LT(lost, 54);
    EXPECT_EQ(pattern(7, 0.0), std::vector<bool>(64, true));
    EXPECT_EQ(pattern(7, 1.0), std::vector<bool>(64, false));
}

TEST(TovaFaultsTest, ChosenEntriesAreAbortedWithoutEffect)
{
    TovaConfig config;
    config.faults.abortOn[{0x2100, 3}] = 0x08000000;
    config.faults.abortOn[{0x1010, 1}] = 0x08000021;
    TovaHarness h(config);
    EXPECT_EQ(h.Request(0x40, 0x2100, 3), Data(0x585, {0x80, 0x00, 0x21, 0x03, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_EQ(h.Request(0x2F, 0x2100, 3, 1), Data(0x585, {0x80, 0x00, 0x21, 0x03, 0x00, 0x00, 0x00, 0x08}));
    EXPECT_EQ(h.Request(0x23, 0x1010, 1, 0x65766173),
              Data(0x585, {0x80, 0x10, 0x10, 0x01, 0x21, 0x00, 0x00, 0x08}));
    EXPECT_EQ(h.Read(0x2100, 2), 2u);  // neighbours are served
    h.node.Faults().abortOn.clear();
    EXPECT_EQ(h.Read(0x2100, 3), 4u);  // the aborted download did not happen
}

// A chosen upload answer carries its value in its own size, beyond the entry's range if so chosen;
// downloads of that entry are served as usual.
TEST(TovaFaultsTest, ChosenUploadsAreAnsweredAsChosen)
{
    TovaConfig config;
    config.faults.answerOn[{0x6426, 4}] = {6000000, 4};  // a delta above the range
    config.faults.answerOn[{0x2200, 0}] = {0x12345, 4};  // an 8-bit entry answered in 4 bytes
    config.faults.answerOn[{0x1017, 0}] = {0x12345, 2};  // cut to its 2 bytes
    TovaHarness h(config);
    EXPECT_EQ(h.Request(0x40, 0x6426, 4), Data(0x585, {0x43, 0x26, 0x64, 0x04, 0x80, 0x8D, 0x5B, 0x00}));
    EXPECT_EQ(h.Request(0x40, 0x2200, 0), Data(0x585, {0x43, 0x00, 0x22, 0x00, 0x45, 0x23, 0x01, 0x00}));
    EXPECT_EQ(h.Request(0x40, 0x1017, 0), Data(0x585, {0x4B, 0x17, 0x10, 0x00, 0x45, 0x23, 0x00, 0x00}));
    EXPECT_EQ(h.Read(0x6426, 5), 100000u);  // neighbours are served
    EXPECT_TRUE(h.Write(0x2200, 0, 7));
    h.node.Faults().answerOn.clear();
    EXPECT_EQ(h.Read(0x2200, 0), 7u);
    EXPECT_EQ(h.Read(0x6426, 4), 100000u);
}

TEST(TovaFaultsTest, SilentNodeSendsNothingAtAll)
{
    TovaConfig config;
    config.faults.silent = true;
    TovaHarness h(config);
    EXPECT_TRUE(h.out.sent.empty());
    EXPECT_FALSE(h.node.NextWake().has_value());
    for (const SimFrame& f :
         {Sdo(5, 0x40, 0x1000, 0), Remote(0x705), Nmt(0x01, 0), Nmt(0x81, 5), Data(0x080, {})}) {
        EXPECT_TRUE(h.Deliver(f).empty());
    }
    // Heard again, it comes back with a reset.
    h.node.Faults().silent = false;
    EXPECT_EQ(h.Deliver(Nmt(0x81, 0)), std::vector<SimFrame>{Data(0x705, {0x00})});
    EXPECT_EQ(h.Read(0x1000, 0), 0x00030191u);
    // Silenced while running, its heartbeat stops too.
    ASSERT_TRUE(h.Write(0x1017, 0, 100));
    EXPECT_FALSE(h.RunFor(1s).empty());
    h.node.Faults().silent = true;
    EXPECT_TRUE(h.RunFor(1s).empty());
}

// Broken input wires are reported once each by an emergency at the next scan, cleared by an error
// reset once all are mended, and reported again after a reset of the node.
TEST(TovaFaultsTest, BrokenChannelsRaiseEmergenciesAndTheirReset)
{
    TovaConfig config;
    config.faults.brokenChannels = {3, 70};  // 70 is no channel
    TovaHarness h(config);
    EXPECT_EQ(OnCob(h.RunFor(1s), 0x085),
              std::vector<SimFrame>{Data(0x085, {0x00, 0x50, 0x01, 3, 0, 0, 0, 0})});
    EXPECT_EQ(h.Read(0x1001, 0), 0x01u);
    EXPECT_TRUE(OnCob(h.RunFor(2s), 0x085).empty()) << "once per broken channel";

    h.node.Faults().brokenChannels.insert(10);
    EXPECT_EQ(OnCob(h.RunFor(1s), 0x085),
              std::vector<SimFrame>{Data(0x085, {0x00, 0x50, 0x01, 10, 0, 0, 0, 0})});
    h.node.Faults().brokenChannels.erase(3);
    EXPECT_TRUE(OnCob(h.RunFor(1s), 0x085).empty()) << "channel 10 is still broken";
    h.node.Faults().brokenChannels.clear();
    EXPECT_EQ(OnCob(h.RunFor(1s), 0x085), std::vector<SimFrame>{Data(0x085, {0, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_EQ(h.Read(0x1001, 0), 0u);

    h.node.Faults().brokenChannels = {7};
    EXPECT_EQ(OnCob(h.RunFor(1s), 0x085).size(), 1u);
    h.Deliver(Nmt(0x81, 5));
    EXPECT_EQ(OnCob(h.RunFor(1s), 0x085),
              std::vector<SimFrame>{Data(0x085, {0x00, 0x50, 0x01, 7, 0, 0, 0, 0})})
        << "reported again after a reset";
}

}  // namespace
}  // namespace orvane::sim::test
