// Transmit PDOs and the exceed counter of the simulated TOVA node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

// COB-IDs 0x180, 0x280 and 0x380 plus node 5, the node the harness addresses.
constexpr std::uint16_t kTpdo1 = 0x185;
constexpr std::uint16_t kTpdo2 = 0x285;
constexpr std::uint16_t kTpdo3 = 0x385;
// SYNC is a data frame with no bytes on 0x080.
const SimFrame kSync = Data(0x080, {});

std::int32_t Microvolts(const SimFrame& f)
{
    // Bytes 2 to 5 are the value little-endian; the top byte is widened to unsigned before the
    // shift by 24, and the 32 bits are then read as signed, e.g. C0 BD F0 FF gives -1000000.
    return static_cast<std::int32_t>(f.data[2] | f.data[3] << 8 | f.data[4] << 16 |
                                     static_cast<std::uint32_t>(f.data[5]) << 24);
}

std::vector<SimFrame> Pdos(const std::vector<SimFrame>& frames)
{
    std::vector<SimFrame> pdos;
    for (const SimFrame& f : frames) {
        // Only the three TPDO COB-IDs pass, dropping heartbeats, emergencies and SDO answers from
        // the same run.
        if (f.cobId == kTpdo1 || f.cobId == kTpdo2 || f.cobId == kTpdo3) pdos.push_back(f);
    }
    return pdos;
}

// The frames TPDO2 and TPDO3 carry for the node's inputs at the harness's time.
std::vector<SimFrame> Expected(TovaHarness& h, std::uint16_t cobId)
{
    std::vector<SimFrame> frames;
    // Inputs are taken at h.now, so the call must follow the frames it is compared with at the
    // same simulated time.
    const TovaInputs in = h.node.Inputs(h.now);
    for (std::size_t ch = 0; ch < in.analog.size(); ++ch) {
        const auto c = static_cast<std::uint8_t>(ch);
        const TovaSample& s = in.analog[ch];
        // Cast to unsigned so Byte splits a negative value into its two's complement bytes.
        const auto uv = static_cast<std::uint32_t>(s.microvolts);
        // TPDO2 carries channel, 0 and 16-bit counts; TPDO3 carries channel, 0 and 32-bit
        // microvolts, both little-endian.
        frames.push_back(cobId == kTpdo2
                             ? Data(kTpdo2, {c, 0, Byte(s.counts, 0), Byte(s.counts, 1)})
                             : Data(kTpdo3, {c, 0, Byte(uv, 0), Byte(uv, 1), Byte(uv, 2), Byte(uv, 3)}));
    }
    return frames;
}

// No delta events on any channel, and no digital events unless asked for.
void Quiet(TovaHarness& h, bool keepDigitalEvents = false)
{
    // Subindex 0xFF writes the threshold of every channel at once.
    ASSERT_TRUE(h.Write(0x6426, 0xFF, 5000000));
    if (!keepDigitalEvents) {
        // Zero in 0x6005 is what turns digital events off here.
        ASSERT_TRUE(h.Write(0x6005, 0, 0));
    }
}

TEST(TovaPdoTest, PdosOnlyInOperational)
{
    TovaHarness h;
    ASSERT_TRUE(h.Write(0x6426, 0xFF, 1));  // every move is an event
    ASSERT_TRUE(h.Write(0x1800, 5, 100));   // TPDO1 event timer
    // In pre-operational neither SYNC, a remote request nor 5 s of timers yields a PDO.
    EXPECT_TRUE(Pdos(h.Deliver(kSync)).empty());
    EXPECT_TRUE(Pdos(h.Deliver(Remote(kTpdo2))).empty());
    EXPECT_TRUE(Pdos(h.RunFor(5s)).empty());

    h.Deliver(Nmt(0x01, 5));
    // Once operational, TPDO2 answers a SYNC with one frame per channel.
    EXPECT_EQ(Pdos(h.Deliver(kSync)), Expected(h, kTpdo2));
    EXPECT_FALSE(Pdos(h.RunFor(1s)).empty());

    h.Deliver(Nmt(0x02, 5));
    // Stopped, and later pre-operational again, both silence every PDO.
    EXPECT_TRUE(Pdos(h.Deliver(kSync)).empty());
    EXPECT_TRUE(Pdos(h.RunFor(5s)).empty());
    h.Deliver(Nmt(0x80, 5));
    EXPECT_TRUE(Pdos(h.Deliver(kSync)).empty());
    EXPECT_TRUE(Pdos(h.RunFor(5s)).empty());
}

TEST(TovaPdoTest, SynchronousTypesSendEveryChannelOnTheirSync)
{
    TovaHarness h;
    Quiet(h);
    ASSERT_TRUE(h.Write(0x1802, 2, 3));  // TPDO3 on every third SYNC
    ASSERT_TRUE(h.Write(0x2100, 1, 5));  // five channels
    ASSERT_TRUE(h.Write(0x2100, 3, 3));  // 1V
    ASSERT_TRUE(h.Write(0x2100, 4, 1));  // unipolar
    h.Deliver(Nmt(0x01, 5));
    for (int sync = 1; sync <= 6; ++sync) {
        SCOPED_TRACE(sync);
        // 37 ms between SYNCs lets the inputs move, so each expected set is fresh.
        h.RunFor(37ms);
        const auto sent = h.Deliver(kSync);
        EXPECT_EQ(OnCob(sent, kTpdo2), Expected(h, kTpdo2));
        // Transmission type 3 sends TPDO3 on SYNCs 3 and 6 only.
        EXPECT_EQ(OnCob(sent, kTpdo3), sync % 3 == 0 ? Expected(h, kTpdo3) : std::vector<SimFrame>{});
        for (const SimFrame& f : OnCob(sent, kTpdo3)) {
            // Unipolar on the 1 V range keeps each value between 0 and 1000000.
            EXPECT_GE(Microvolts(f), 0);
            EXPECT_LE(Microvolts(f), 1000000);
        }
    }
}

TEST(TovaPdoTest, RemoteRequestsSendEveryChannelUnlessDisabled)
{
    TovaHarness h;
    Quiet(h);
    h.Deliver(Nmt(0x01, 5));
    // A remote frame on a TPDO's COB-ID answers with every channel; a data frame on it is no
    // request.
    EXPECT_EQ(h.Deliver(Remote(kTpdo3)), Expected(h, kTpdo3));
    EXPECT_EQ(h.Deliver(Remote(kTpdo2)), Expected(h, kTpdo2));
    EXPECT_TRUE(h.Deliver(Data(kTpdo3, {})).empty());
    ASSERT_TRUE(h.Write(0x3200, 1, 1));  // remote frames disabled
    EXPECT_TRUE(h.Deliver(Remote(kTpdo3)).empty());
    ASSERT_TRUE(h.Write(0x3200, 1, 0));
    ASSERT_TRUE(h.Write(0x1802, 1, 0x80000385));  // PDO not valid
    EXPECT_TRUE(h.Deliver(Remote(kTpdo3)).empty());
    ASSERT_TRUE(h.Write(0x1801, 1, 0x80000285));
    // With both TPDOs invalid, SYNC yields nothing.
    EXPECT_TRUE(Pdos(h.Deliver(kSync)).empty());
    ASSERT_TRUE(h.Write(0x1801, 1, 0x00000290));  // moved to another COB-ID
    // Eight frames, one per default active channel, now on 0x290.
    EXPECT_EQ(OnCob(h.Deliver(kSync), 0x290).size(), 8u);
}

TEST(TovaPdoTest, DeltaChangeSendsAChannelWhenItMovedBeyondItsThreshold)
{
    TovaHarness h;
    Quiet(h);
    constexpr std::int64_t kDelta = 20000;
    ASSERT_TRUE(h.Write(0x6426, 3, kDelta));  // only channel 2 moves enough
    h.Deliver(Nmt(0x01, 5));
    // The baseline is the last value sent, not the previous scan.
    std::int64_t last = h.node.Inputs(h.now).analog[2].microvolts;
    int events = 0;
    // Steps to each wake time over 20 s of simulated time, ticking the node once at each.
    for (SimTime end = h.now + 20s; h.now < end;) {
        const auto wake = h.node.NextWake();
        ASSERT_TRUE(wake);
        h.now = *wake;
        const std::size_t before = h.out.sent.size();
        h.node.Tick(h.now, h.out);
        const std::int64_t v = h.node.Inputs(h.now).analog[2].microvolts;
        const auto sent = Pdos(h.Since(before));
        // An event needs a move strictly above the threshold from the last sent value; e.g. last
        // 0, then 15000 sends nothing, 25000 sends and becomes the new baseline.
        if (std::llabs(v - last) > kDelta) {
            // Only channel 2's TPDO3 frame goes out, carrying its value at this tick.
            ASSERT_EQ(sent, std::vector<SimFrame>{Expected(h, kTpdo3)[2]});
            last = v;
            ++events;
        } else {
            ASSERT_TRUE(sent.empty());
        }
    }
    // More than three events, so the sending branch was exercised and not only silence.
    EXPECT_GT(events, 3);

    // Without delta mode or the global analog interrupt there are no delta events.
    for (std::uint16_t flag : {0x2130, 0x6423}) {
        ASSERT_TRUE(h.Write(flag, 0, 0));
        EXPECT_TRUE(Pdos(h.RunFor(20s)).empty()) << std::hex << flag;
        // Restored before the next flag, so each is switched off alone.
        ASSERT_TRUE(h.Write(flag, 0, 1));
    }
    ASSERT_TRUE(h.Write(0x6426, 3, 0));  // threshold 0: no events
    EXPECT_TRUE(Pdos(h.RunFor(20s)).empty());
}

TEST(TovaPdoTest, AcyclicSynchronousSendsPendingEventsOnTheNextSync)
{
    TovaHarness h;
    Quiet(h);
    ASSERT_TRUE(h.Write(0x1801, 2, 200));  // TPDO2 out of the way
    // Type 0 holds events until a SYNC comes.
    ASSERT_TRUE(h.Write(0x1802, 2, 0));
    ASSERT_TRUE(h.Write(0x6426, 1, 1));  // channel 0: every move is an event
    h.Deliver(Nmt(0x01, 5));
    // Channel 0 moves during these 2 s, but its events wait.
    EXPECT_TRUE(Pdos(h.RunFor(2s)).empty());
    // One frame for channel 0, carrying its value at the SYNC.
    EXPECT_EQ(Pdos(h.Deliver(kSync)), std::vector<SimFrame>{Expected(h, kTpdo3)[0]});
    EXPECT_TRUE(Pdos(h.Deliver(kSync)).empty());  // nothing happened since
}

TEST(TovaPdoTest, EventTimerSendsEveryChannelPeriodically)
{
    TovaHarness h;
    Quiet(h);
    // Subindex 5 sets a 500 ms event timer on TPDO3.
    ASSERT_TRUE(h.Write(0x1802, 5, 500));
    h.Deliver(Nmt(0x01, 5));
    const SimTime start = h.now;
    for (int period = 1; period <= 3; ++period) {
        // 1 µs before each period ends nothing goes out, and at the exact multiple every channel
        // does, so periods run 500 ms from start.
        EXPECT_TRUE(Pdos(h.RunUntil(start + period * 500ms - 1us)).empty());
        const auto sent = Pdos(h.RunUntil(start + period * 500ms));
        EXPECT_EQ(sent, Expected(h, kTpdo3));
    }
    ASSERT_TRUE(h.Write(0x1802, 2, 1));  // synchronous types have no event timer
    EXPECT_TRUE(Pdos(h.RunFor(2s)).empty());
}

TEST(TovaPdoTest, DigitalInputsAreSentWhenTheyChangeUnderTheMask)
{
    TovaHarness h;
    Quiet(h, true);
    ASSERT_TRUE(h.Write(0x6423, 0, 0));  // no analog events over this long a run
    ASSERT_TRUE(h.Write(0x1801, 2, 200));
    h.Deliver(Nmt(0x01, 5));
    const auto sent = Pdos(h.RunFor(30s));
    ASSERT_GT(sent.size(), 3u);
    // The word at time 0 is the starting reference.
    std::uint16_t previous = h.node.Inputs(SimTime{0}).digital;
    for (const SimFrame& f : sent) {
        ASSERT_EQ(f.cobId, kTpdo1);
        ASSERT_EQ(f.dlc, 2);
        // Two bytes, little-endian, hold the 16 digital inputs.
        const auto word = static_cast<std::uint16_t>(f.data[0] | f.data[1] << 8);
        // Each frame differs from the one before, so unchanged inputs are not resent.
        EXPECT_NE(word, previous);
        previous = word;
    }
    // Zeroing both subindices of 0x6006 masks out every change.
    ASSERT_TRUE(h.Write(0x6006, 1, 0));
    ASSERT_TRUE(h.Write(0x6006, 2, 0));
    EXPECT_TRUE(Pdos(h.RunFor(30s)).empty());
}

TEST(TovaPdoTest, ExceedCounterCountsChannelsLeavingTheirWindow)
{
    TovaHarness h;  // eight active channels; counts also in pre-operational
    // Each step runs one second so a scan sees the new limits.
    const auto scan = [&h] { h.RunFor(1s); };
    // -5 V as its two's complement bit pattern.
    const std::uint32_t minus5V = static_cast<std::uint32_t>(-5000000);
    const std::uint32_t plus5V = 5000000;
    // Upper limit -5 V puts all eight channels above it (+8), staying outside adds nothing,
    // returning adds nothing, and lower limit +5 V puts all eight below it (+8, 16).
    const struct {
        std::uint16_t index;
        std::uint32_t value;
        std::uint32_t counter;
    } steps[] = {
        {0x6424, plus5V, 0},   // full windows: nothing leaves
        {0x6424, minus5V, 8},  // every channel above its upper limit
        {0x6424, minus5V, 8},  // staying outside does not count again
        {0x6424, plus5V, 8},   // back inside
        {0x6425, plus5V, 16},  // below the lower limit now
        {0x2140, 0, 16},       // window mode off
    };
    for (const auto& s : steps) {
        // Subindex 0xFF sets every channel's limit; 0x2140 is a single flag at subindex 0.
        ASSERT_TRUE(h.Write(s.index, s.index == 0x2140 ? 0 : 0xFF, s.value));
        scan();
        EXPECT_EQ(h.Read(0x2150, 0), s.counter) << std::hex << s.index;
    }
    ASSERT_TRUE(h.Write(0x2140, 0, 1));
    // With window mode back on, further leaves would take 250 past 255, and the counter stops at
    // 255.
    ASSERT_TRUE(h.Write(0x2150, 0, 250));
    scan();
    EXPECT_EQ(h.Read(0x2150, 0), 255u);  // saturates
    ASSERT_TRUE(h.Write(0x2150, 0, 0));
    // Once zeroed it stays 0, as channels still outside are not counted again.
    scan();
    EXPECT_EQ(h.Read(0x2150, 0), 0u);
}

TEST(TovaPdoTest, LeavingTheWindowIsAnEvent)
{
    TovaHarness h;
    Quiet(h);
    // Two active channels.
    ASSERT_TRUE(h.Write(0x2100, 1, 2));
    h.Deliver(Nmt(0x01, 5));
    EXPECT_TRUE(Pdos(h.RunFor(1s)).empty());
    ASSERT_TRUE(h.Write(0x6424, 2, static_cast<std::uint32_t>(-5000000)));  // channel 1
    std::map<std::uint16_t, std::vector<std::uint8_t>> channels;
    // Collects each PDO's first byte, its channel, per COB-ID.
    for (const SimFrame& f : Pdos(h.RunFor(1s))) channels[f.cobId].push_back(f.data[0]);
    // Only channel 1, on TPDO3: the channel that left its window.
    EXPECT_EQ(channels, (std::map<std::uint16_t, std::vector<std::uint8_t>>{{kTpdo3, {1}}}));
}

}  // namespace
}  // namespace orvane::sim::test
