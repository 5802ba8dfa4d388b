// The live plot's data: TOVA samples read from PDO 2 and 3, the recorder's bounded batch, the
// traces bounded by span and sample budget, the min/max decimation and the CSV export.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "device/ChannelRecorder.h"
#include "device/ChannelTrace.h"
#include "device/PlotCsv.h"
#include "device/PlotTraces.h"
#include "protocol/TovaSampleLayout.h"
#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Builds a CanFrame whose dlc is the data length; the data must fit in frame.data, which every
// caller here does with at most seven bytes.
CanFrame Frame(int cobId, std::vector<std::uint8_t> data, bool remote = false)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cobId);
    // Remote frames are built with no data, to check that a request frame is not read as a sample.
    frame.rtr = remote ? 1 : 0;
    frame.dlc = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data.begin());
    return frame;
}

// With node 5, Counts samples come from COB 0x285 with four bytes and Microvolts samples from
// 0x385 with six bytes. Byte 0 is the channel, and the value is read little-endian from byte 2 on.
TEST(TovaChannelSample, ReadsOnlyTheNodesPdoOfTheRightLength)
{
    struct Case {
        CanFrame frame;
        TovaSampleSource source;
        std::optional<std::pair<int, std::int32_t>> sample;
    };
    const auto counts = TovaSampleSource::Counts;
    const auto microvolts = TovaSampleSource::Microvolts;
    // f4 01 gives 500. Counts are unsigned 16-bit, so ff ff gives 65535, while Microvolts are
    // signed 32-bit, so a top byte of 0x80 gives INT32_MIN and all ff gives -1. Channel 64 is
    // refused, so only 0 to 63 are read.
    const Case cases[] = {
        {Frame(0x285, {3, 0, 0xf4, 0x01}), counts, std::pair{3, 500}},
        {Frame(0x285, {63, 0, 0xff, 0xff}), counts, std::pair{63, 65535}},
        {Frame(0x385, {3, 0, 0x40, 0xe2, 0x01, 0x00}), microvolts, std::pair{3, 123456}},
        {Frame(0x385, {0, 0, 0, 0, 0, 0x80}), microvolts, std::pair{0, INT32_MIN}},
        {Frame(0x385, {1, 0, 0xff, 0xff, 0xff, 0xff}), microvolts, std::pair{1, -1}},
        {Frame(0x285, {3, 0, 0xf4, 0x01}), microvolts, std::nullopt},     // other PDO
        {Frame(0x286, {3, 0, 0xf4, 0x01}), counts, std::nullopt},         // other node
        {Frame(0x285, {3, 0, 0xf4}), counts, std::nullopt},               // DLC 3
        {Frame(0x385, {3, 0, 1, 2, 3, 4, 5}), microvolts, std::nullopt},  // DLC 7
        {Frame(0x285, {64, 0, 1, 2}), counts, std::nullopt},              // channel 64
        {Frame(0x285, {}, true), counts, std::nullopt},                   // remote request
    };
    for (const Case& c : cases) {
        // The trace prints the COB id in hex and the dlc, since a case has no name.
        SCOPED_TRACE(testing::Message() << std::hex << c.frame.cobId << " dlc " << int(c.frame.dlc));
        const std::optional<TovaChannelSample> sample = ReadTovaSample(c.frame, 5, c.source);
        // ASSERT stops before an absent sample is dereferenced when the presence check fails.
        ASSERT_EQ(sample.has_value(), c.sample.has_value());
        if (!sample) continue;
        EXPECT_EQ(sample->channel, c.sample->first);
        EXPECT_EQ(sample->value, c.sample->second);
    }
}

// A capacity of 100 with 250 samples at 0.1 s keeps values 150 to 249. TrimBefore(20.0) drops
// times below 20, leaving 200 to 249 (50 samples). LowerBound(22.05) finds 22.1, which is value
// 221 at index 21, and a time past the newest gives Size().
TEST(ChannelTrace, RingKeepsTheNewestWithinCapacityAndSpan)
{
    ChannelTrace trace(100);
    for (int i = 0; i < 250; ++i) trace.Add(i * 0.1, i);
    ASSERT_EQ(trace.Size(), 100u);
    EXPECT_EQ(trace.At(0).value, 150);
    EXPECT_EQ(trace.Newest().value, 249);
    trace.TrimBefore(20.0);
    EXPECT_EQ(trace.At(0).value, 200);
    EXPECT_EQ(trace.Size(), 50u);
    EXPECT_EQ(trace.LowerBound(22.05), 21u);
    EXPECT_EQ(trace.LowerBound(100.0), trace.Size());
    // A sample that arrives out of order is taken at the newest time, so times never go back.
    trace.Add(1.0, -5);
    EXPECT_DOUBLE_EQ(trace.Newest().time, 24.9);
    trace.Clear();
    EXPECT_TRUE(trace.Empty());
    // After Clear there is no newer sample to clamp to, so time 1.0 is taken as given.
    trace.Add(1.0, 7);
    EXPECT_EQ(trace.At(0).value, 7);
}

TEST(ChannelTrace, MinMaxDecimationKeepsEveryExcursion)
{
    // A capacity of 100000 holds all 10000 samples, so decimation sees the whole run.
    ChannelTrace trace(100000);
    // 10 s at 1 kHz: a sine with one spike at 4.321 s and one dip at 7.5 s.
    for (int i = 0; i < 10000; ++i) {
        const double t = i / 1000.0;
        double value = std::sin(t);
        if (i == 4321) value = 50.0;
        if (i == 7500) value = -40.0;
        trace.Add(t, value);
    }
    // 100 buckets over 0 to 10 s; the bounds of 100 to 200 points allow one or two points per
    // bucket.
    const std::vector<TracePoint> curve = DecimateMinMax(trace, 0.0, 10.0, 100);
    EXPECT_LE(curve.size(), 200u);
    EXPECT_GE(curve.size(), 100u);
    double high = -1e9;
    double low = 1e9;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        high = std::max(high, curve[i].value);
        low = std::min(low, curve[i].value);
        if (i > 0) {
            EXPECT_LE(curve[i - 1].time, curve[i].time) << "points in time order";
        }
    }
    // Exact equality holds because the decimated points are sample values, not averages, so each
    // excursion survives intact.
    EXPECT_EQ(high, 50.0);
    EXPECT_EQ(low, -40.0);

    // Fewer samples than buckets: every sample once; a range beside the samples: nothing.
    ChannelTrace sparse(10);
    sparse.Add(1.0, 1);
    sparse.Add(2.0, 2);
    sparse.Add(3.0, 3);
    EXPECT_EQ(DecimateMinMax(sparse, 0.0, 10.0, 100).size(), 3u);
    EXPECT_EQ(DecimateMinMax(sparse, 1.5, 2.5, 100).size(), 1u);
    EXPECT_TRUE(DecimateMinMax(sparse, 5.0, 10.0, 100).empty());
    EXPECT_TRUE(DecimateMinMax(sparse, 5.0, 5.0, 100).empty());
}

TEST(ChannelRecorder, RecordsTheSelectedNodeAndSourceOnly)
{
    // Sample times are seconds since this origin, so a frame at origin + 1500ms is recorded at
    // 1.5.
    const auto origin = ChannelRecorder::Clock::time_point{} + 50s;
    ChannelRecorder recorder(origin);
    recorder.OnFrame(Frame(0x285, {1, 0, 10, 0}), origin + 1s);
    EXPECT_TRUE(recorder.Take().samples.empty()) << "nothing before a selection";

    // After Select(5, Counts), only 0x285 frames are kept; the 0x385 frame is the other source and
    // 0x286 is another node.
    recorder.Select(5, TovaSampleSource::Counts);
    recorder.OnFrame(Frame(0x285, {1, 0, 10, 0}), origin + 1500ms);
    recorder.OnFrame(Frame(0x385, {1, 0, 10, 0, 0, 0}), origin + 2s);
    recorder.OnFrame(Frame(0x286, {1, 0, 10, 0}), origin + 2s);
    recorder.OnFrame(Frame(0x285, {2, 0, 11, 0}), origin + 3s);
    RecordedBatch batch = recorder.Take();
    ASSERT_EQ(batch.samples.size(), 2u);
    EXPECT_EQ(batch.samples[0].channel, 1);
    EXPECT_DOUBLE_EQ(batch.samples[0].time, 1.5);
    EXPECT_EQ(batch.samples[1].value, 11);
    // Take hands over the pending batch and leaves it empty.
    EXPECT_TRUE(recorder.Take().samples.empty());

    recorder.OnFrame(Frame(0x285, {1, 0, 10, 0}), origin + 4s);
    recorder.Select(5, TovaSampleSource::Microvolts);
    EXPECT_TRUE(recorder.Take().samples.empty()) << "a new selection forgets the old one's samples";
}

// Two threads each give kMaxPending / 2 + 1000 frames, kMaxPending + 2000 in all, so the batch
// stops at kMaxPending and counts 2000 dropped. Take also resets that count.
TEST(ChannelRecorder, BatchIsBoundedWhileTheWindowThreadIsAway)
{
    ChannelRecorder recorder(ChannelRecorder::Clock::now());
    recorder.Select(5, TovaSampleSource::Counts);
    const CanFrame frame = Frame(0x285, {1, 0, 10, 0});
    // Two callback threads at once.
    const std::size_t each = ChannelRecorder::kMaxPending / 2 + 1000;
    auto feed = [&] {
        for (std::size_t i = 0; i < each; ++i) recorder.OnFrame(frame, ChannelRecorder::Clock::now());
    };
    std::thread a(feed);
    std::thread b(feed);
    a.join();
    b.join();
    const RecordedBatch batch = recorder.Take();
    EXPECT_EQ(batch.samples.size(), ChannelRecorder::kMaxPending);
    EXPECT_EQ(batch.dropped, 2000u);
    EXPECT_EQ(recorder.Take().dropped, 0u);
}

// Batch wraps a list of {channel, time, value} samples with no drops.
RecordedBatch Batch(std::initializer_list<RecordedSample> samples)
{
    RecordedBatch batch;
    batch.samples = samples;
    return batch;
}

TEST(PlotTraces, ChosenChannelsWithinSpanAndBudget)
{
    PlotTraces traces;
    std::bitset<tova::kChannels> channels;
    channels.set(0).set(5);
    traces.SetChannels(channels);
    traces.SetSpan(5.0);
    // Spans are clamped, so 5 s becomes the minimum and 3600 s the maximum.
    EXPECT_EQ(traces.Span(), PlotTraces::kMinSpanSeconds) << "span held within 10 s to 10 min";
    traces.SetSpan(3600.0);
    EXPECT_EQ(traces.Span(), PlotTraces::kMaxSpanSeconds);
    traces.SetSpan(10.0);

    // The second argument is the current time. Channel 7 is not chosen, so its sample is dropped.
    traces.Add(Batch({{0, 1.0, 10}, {5, 1.0, 50}, {7, 1.0, 70}, {5, 8.0, 51}}), 8.0);
    EXPECT_EQ(traces.Trace(0).Size(), 1u);
    EXPECT_EQ(traces.Trace(5).Size(), 2u);
    EXPECT_EQ(traces.Trace(7).Size(), 0u) << "not chosen";
    // Time passes: channel 0 fell silent and its sample leaves the span by the clock.
    traces.Trim(11.5);
    EXPECT_EQ(traces.Trace(0).Size(), 0u);
    EXPECT_EQ(traces.Trace(5).Size(), 1u);
    EXPECT_EQ(traces.TotalSamples(), 1u);

    // The budget is shared by the chosen channels whatever the rate.
    EXPECT_EQ(traces.Trace(0).Capacity(), PlotTraces::kSampleBudget / 2);
    channels.set();
    traces.SetChannels(channels);
    EXPECT_EQ(traces.Trace(63).Capacity(), PlotTraces::kSampleBudget / 64);
    // Changing the channels clears the traces.
    EXPECT_EQ(traces.TotalSamples(), 0u);
    RecordedBatch flood;
    flood.dropped = 3;
    // Three million samples spread round-robin over 64 channels. Each ring keeps only its newest
    // up to capacity, so the total ends at the budget. Dropped reports only the batch's own count
    // of 3, not the ring overwrites.
    for (int i = 0; i < 3'000'000; ++i) flood.samples.push_back({i % 64, i * 1e-6, i});
    traces.Add(flood, 3.0);
    EXPECT_EQ(traces.TotalSamples(), PlotTraces::kSampleBudget);
    EXPECT_EQ(traces.Dropped(), 3u);
}

using PlotCsvTest = test::TempFolderTest;

TEST_F(PlotCsvTest, VisibleSamplesByTimeThenChannel)
{
    PlotTraces traces;
    std::bitset<tova::kChannels> channels;
    channels.set(2).set(9);
    traces.SetChannels(channels);
    traces.SetSpan(60.0);
    traces.Add(Batch({{9, 1.0, -7}, {2, 1.0, 500}, {2, 2.5, 501}, {9, 4.0, 3}}), 4.0);

    // The range is inclusive at both ends. Rows are ordered by time and then by channel, times are
    // printed with three decimals, and the last header column follows the source.
    EXPECT_EQ(PlotCsv(traces, {1.0, 2.5}, TovaSampleSource::Counts),
              "Time (s),Channel,Counts\n1.000,2,500\n1.000,9,-7\n2.500,2,501\n");
    EXPECT_EQ(PlotCsv(traces, {3.0, 10.0}, TovaSampleSource::Microvolts),
              "Time (s),Channel,Voltage (\xC2\xB5V)\n4.000,9,3\n");

    const std::string path = Path("plot.csv");
    Write(path, "old content that is longer\n");
    // WriteTextFile returns an empty string on success and the error text otherwise.
    EXPECT_EQ(WriteTextFile(path, "a,b\n"), "");
    EXPECT_EQ(Read(path), "a,b\n") << "the file is replaced";
    EXPECT_EQ(WriteTextFile(Path("missing/plot.csv"), "x"), "No such file or directory");
    {
        // A disk that fills up in the middle of the export leaves the old file whole.
        const test::FileSizeCap cap(100);
        ASSERT_TRUE(cap.Ok());
        EXPECT_EQ(WriteTextFile(path, std::string(1000, '1')), "File too large");
    }
    EXPECT_EQ(Read(path), "a,b\n");
}

}  // namespace
}  // namespace orvane
