// The parameter engine against a simulated TOVA node: the frames each run sends, the cache it
// leaves, what it reports, and how it ends when cancelled or destroyed.
#include "device/ParameterEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/DeltaValuesTable.h"
#include "device/EepromValuesTable.h"
#include "device/ParameterRules.h"
#include "device/SimulatedTova.h"
#include "device/WindowLimitsTable.h"

namespace orvane {
namespace {

using test::Frame;
using test::Request;
using namespace std::chrono_literals;

constexpr int kNode = test::SimulatedTova::kNode;
constexpr std::uint32_t kAbort = 0x08000020;

std::vector<std::string> Texts(std::size_t count, const std::string& text = {})
{
    return std::vector<std::string>(count, text);
}

struct EngineFixture {
    explicit EngineFixture(const ParameterTable& table, sim::TovaFaults faults = {},
                           std::chrono::milliseconds timeout = 300ms)
        : tova(std::move(faults), timeout), engine(table, tova.Client(), sink)
    {
    }
    // Runs to its end (as the window does when the report comes back).
    RunReport Finish(std::uint64_t run)
    {
        EXPECT_NE(run, 0u);
        const RunReport report = sink.WaitRun(++runs);
        EXPECT_TRUE(engine.Settle(report));
        return report;
    }

    test::SimulatedTova tova;
    test::RecordingParameterSink sink;
    ParameterEngine engine;
    std::size_t runs = 0;
};

TEST(ParameterEngine, ReadFillsTheCacheInTableOrderWithProgress)
{
    EngineFixture f(DeltaValuesTable());
    const RunReport report = f.Finish(f.engine.StartRead(kNode));
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(f.engine.State(), RunState::Idle);
    const std::vector<Frame> sent = f.tova.TakeRequests();
    ASSERT_EQ(sent.size(), 64u);
    for (int channel = 0; channel < 64; ++channel) {
        EXPECT_EQ(sent[channel], Request(0x40, 0x6426, channel + 1)) << channel;
        EXPECT_EQ(f.engine.Cache().Known(channel), 100000) << channel;  // the node's default
    }
    ASSERT_EQ(f.sink.progress.size(), 64u);
    EXPECT_EQ(f.sink.progress[0].item, 1);
    EXPECT_EQ(f.sink.progress[63].item, 64);
    EXPECT_EQ(f.sink.progress[63].count, 64);
}

TEST(ParameterEngine, PartlyFailingReadLeavesExactlyThoseUnset)
{
    sim::TovaFaults faults;
    faults.abortOn[{0x6424, 3}] = kAbort;   // upper limit of channel 2
    faults.abortOn[{0x6425, 64}] = kAbort;  // lower limit of channel 63
    EngineFixture f(WindowLimitsTable(), faults);
    const RunReport report = f.Finish(f.engine.StartRead(kNode));
    EXPECT_EQ(report.failed, 2);
    EXPECT_EQ(RunSummary(WindowLimitsTable(), report)->caption, "Warning");
    const auto values = f.engine.Cache().Snapshot();
    for (int channel = 0; channel < 64; ++channel) {
        EXPECT_EQ(values[UpperLimitItem(channel)], channel == 2 ? std::nullopt : std::optional(5000000))
            << channel;
        EXPECT_EQ(values[LowerLimitItem(channel)], channel == 63 ? std::nullopt : std::optional(-5000000))
            << channel;
    }
    EXPECT_EQ(f.tova.TakeRequests().size(), 128u);
}

// Before any read every non-empty field is sent; a second write right after sends nothing.
TEST(ParameterEngine, WriteBeforeAnyReadSendsEveryNonEmptyField)
{
    EngineFixture f(DeltaValuesTable());
    std::vector<std::string> fields = Texts(64);
    fields[0] = "0";
    fields[5] = " 250000 ";
    fields[63] = "5000000";
    RunReport report = f.Finish(f.engine.StartWrite(kNode, fields));
    EXPECT_TRUE(report.attempted);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x22, 0x6426, 1, 0), Request(0x22, 0x6426, 6, 250000),
                                  Request(0x22, 0x6426, 64, 5000000)}));
    EXPECT_EQ(f.engine.Cache().Known(5), 250000);

    report = f.Finish(f.engine.StartWrite(kNode, fields));
    EXPECT_FALSE(report.attempted);
    EXPECT_EQ(RunSummary(DeltaValuesTable(), report), std::nullopt);
    EXPECT_TRUE(f.tova.TakeRequests().empty());
}

// The retry rule: what failed is unset and attempted again; what succeeded is not sent again.
// Limits go out with their size (0x23), negative ones as two's complement.
TEST(ParameterEngine, SecondWriteAfterAPartlyFailedOneSendsOnlyTheFailedItems)
{
    sim::TovaFaults faults;
    faults.abortOn[{0x6425, 1}] = kAbort;
    EngineFixture f(WindowLimitsTable(), faults);
    std::vector<std::string> fields = Texts(128);
    fields[UpperLimitItem(0)] = "1000";
    fields[LowerLimitItem(0)] = "-1000";
    fields[UpperLimitItem(1)] = "2000";
    RunReport report = f.Finish(f.engine.StartWrite(kNode, fields));
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x23, 0x6424, 1, 1000),
                                  Request(0x23, 0x6425, 1, static_cast<std::uint32_t>(-1000)),
                                  Request(0x23, 0x6424, 2, 2000)}));
    EXPECT_EQ(f.engine.Cache().Known(LowerLimitItem(0)), std::nullopt);

    report = f.Finish(f.engine.StartWrite(kNode, fields));
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x23, 0x6425, 1, static_cast<std::uint32_t>(-1000))}));
}

// A field without a valid value is not sent, counts as failed, and its cache entry is unset, even
// when it was known: "Refresh Fields from Cache" then shows it blank.
TEST(ParameterEngine, InvalidTextsAreNotSentAndTurnTheSummaryIntoTheWarning)
{
    EngineFixture f(EepromValuesTable());
    f.Finish(f.engine.StartRead(kNode));
    ASSERT_TRUE(f.engine.Cache().Known(kLifetimeFactorItem).has_value());
    f.tova.TakeRequests();

    std::vector<std::string> fields;
    for (const auto& value : f.engine.Cache().Snapshot()) fields.push_back(CachedText(value));
    fields[kDebounceTimerItem] = "20";
    fields[kLifetimeFactorItem] = "300";
    fields[kProducerHeartbeatItem] = "1000";
    fields[kBusOffRetriesItem] = "12abc";
    fields[kAutoStartItem] = "1.5";
    fields[kDacChannelCountItem] = "99";  // read only: never sent
    const RunReport report = f.Finish(f.engine.StartWrite(kNode, fields));
    EXPECT_EQ(report.failed, 3);
    EXPECT_EQ(RunSummary(EepromValuesTable(), report)->text, kWriteWarning);
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x22, 0x1017, 0, 0x03E8), Request(0x22, 0x2200, 0, 0x14)}));
    for (std::size_t item : {kLifetimeFactorItem, kBusOffRetriesItem, kAutoStartItem})
        EXPECT_EQ(f.engine.Cache().Known(item), std::nullopt) << item;
    EXPECT_EQ(f.engine.Cache().Known(kDebounceTimerItem), 20);
}

// A value the node gives outside what may be written (a delta above 5000000, an 8-bit or 16-bit
// item answered in 4 bytes) is kept and shown; a write of the fields as read leaves it alone, and a
// write that changes another field sends only that one and ends in success.
TEST(ParameterEngine, ValuesReadBeyondTheirRangeAreLeftAloneByLaterWrites)
{
    struct Row {
        const char* what;
        const ParameterTable& table;
        tova::Entry entry;
        sim::TovaFaults::ForcedAnswer answer;
        std::size_t item;
        std::size_t changed;  // another item, given a new valid value
        const char* changedText;
        Frame changedFrame;
    };
    const Row rows[] = {
        {"delta above the range",
         DeltaValuesTable(),
         {0x6426, 4, 4},
         {6000000, 4},
         3,
         0,
         "250",
         Request(0x22, 0x6426, 1, 250)},
        {"8-bit item in 4 bytes",
         EepromValuesTable(),
         tova::kDebounceTimer,
         {0x12345, 4},
         kDebounceTimerItem,
         kLifetimeFactorItem,
         "7",
         Request(0x22, 0x100D, 0, 7)},
        {"16-bit item in 4 bytes",
         EepromValuesTable(),
         tova::kProducerHeartbeat,
         {70000, 4},
         kProducerHeartbeatItem,
         kBusOffRetriesItem,
         "9",
         Request(0x22, 0x3200, 3, 9)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sim::TovaFaults faults;
        faults.answerOn[{r.entry.index, r.entry.subIndex}] = r.answer;
        EngineFixture f(r.table, faults);
        EXPECT_EQ(f.Finish(f.engine.StartRead(kNode)).failed, 0);
        const std::optional<std::int32_t> read = f.engine.Cache().Known(r.item);
        ASSERT_EQ(read, static_cast<std::int32_t>(r.answer.value));
        f.tova.TakeRequests();

        std::vector<std::string> fields;
        for (const auto& value : f.engine.Cache().Snapshot()) fields.push_back(CachedText(value));
        RunReport report = f.Finish(f.engine.StartWrite(kNode, fields));
        EXPECT_FALSE(report.attempted);
        EXPECT_EQ(RunSummary(r.table, report), std::nullopt);
        EXPECT_TRUE(f.tova.TakeRequests().empty());
        EXPECT_EQ(f.engine.Cache().Known(r.item), read);

        fields[r.changed] = r.changedText;
        report = f.Finish(f.engine.StartWrite(kNode, fields));
        EXPECT_EQ(report.failed, 0);
        EXPECT_EQ(RunSummary(r.table, report)->caption, "Success");
        EXPECT_EQ(f.tova.TakeRequests(), std::vector<Frame>{r.changedFrame});
        EXPECT_EQ(f.engine.Cache().Known(r.item), read);
    }
}

// Save, set-all and single transfers on workers of their own.
TEST(ParameterEngine, ShortRequestsSendTheirFramesAndReport)
{
    sim::TovaFaults faults;
    faults.abortOn[{0x1010, 5}] = kAbort;
    EngineFixture f(WindowLimitsTable(), faults);
    f.engine.StartSave(kNode);
    EXPECT_FALSE(f.sink.WaitTask(1).Ok());
    EXPECT_EQ(f.tova.TakeRequests(), (std::vector<Frame>{Request(0x23, 0x1010, 5, 0x65766173)}));

    f.engine.StartSetAll(kNode, 0x6425, -20);
    const TaskReport set = f.sink.WaitTask(2);
    EXPECT_TRUE(set.Ok());
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x23, 0x6425, 0xFF, static_cast<std::uint32_t>(-20))}));
    EXPECT_EQ(f.engine.Cache().Known(LowerLimitItem(7)), -20);
    EXPECT_EQ(f.engine.Cache().Known(UpperLimitItem(7)), std::nullopt);

    // Requests given one right after the other reach the node in that order.
    f.engine.StartDownload(TaskKind::ExceedWrite, kNode, tova::kExceedCounter, 0, true);
    f.engine.StartDownload(TaskKind::ExceedWrite, kNode, tova::kExceedCounter, 44, true);
    f.engine.StartUploads(TaskKind::Flags, kNode, {tova::kWindowModeEnable, tova::kAnalogInterruptEnable});
    const TaskReport flags = f.sink.WaitTask(5);
    EXPECT_EQ(flags.kind, TaskKind::Flags);
    ASSERT_EQ(flags.results.size(), 2u);
    EXPECT_EQ(FlagOf(flags.results[0]), true);
    EXPECT_EQ(f.tova.TakeRequests(),
              (std::vector<Frame>{Request(0x2F, 0x2150, 0, 0), Request(0x2F, 0x2150, 0, 44),
                                  Request(0x40, 0x2140, 0), Request(0x40, 0x6423, 0)}));
}

// Cancel mid-read: the engine is idle at once, the worker reports nothing more, the values read so
// far stay in the cache and a new read can start at once.
TEST(ParameterEngine, CancelDuringReadEndsSilentlyKeepingWhatWasRead)
{
    sim::TovaFaults faults;
    faults.answerLatency = 5ms;
    EngineFixture f(DeltaValuesTable(), faults);
    const std::uint64_t run = f.engine.StartRead(kNode);
    ASSERT_TRUE(f.sink.WaitFor([&] { return f.sink.progress.size() >= 4; }));
    f.engine.Cancel();
    EXPECT_EQ(f.engine.State(), RunState::Idle);
    EXPECT_FALSE(f.engine.IsCurrent(run));

    const std::uint64_t next = f.engine.StartRead(kNode);
    EXPECT_NE(next, 0u);
    f.engine.Cancel();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.sink.Runs(), 0u);
    EXPECT_EQ(f.engine.Cache().Known(0), 100000);
    EXPECT_EQ(f.engine.Cache().Known(63), std::nullopt);
}

// Destroying the engine while its read waits for a node that does not answer, with the real
// time-out, ends the wait at once.
TEST(ParameterEngine, DestroyedDuringAReadOnASilentNodeReturnsPromptly)
{
    sim::TovaFaults faults;
    faults.silent = true;
    test::SimulatedTova tova(faults, kSdoTimeout);
    test::RecordingParameterSink sink;
    auto engine = std::make_unique<ParameterEngine>(EepromValuesTable(), tova.Client(), sink);
    engine->StartRead(kNode);
    engine->StartSave(kNode);
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.progress.empty(); }));
    const auto asked = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(sink.Runs(), 0u);
    EXPECT_TRUE(sink.tasks.empty());
}

}  // namespace
}  // namespace orvane
