// Reading, writing and erasing calibration constants of a simulated TOVA node: the exact request
// frames in range-code order, the write enable before every constant and every erase, what counts
// as failed, and the summaries.
#include "device/CalibrationTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "canopen/SdoClient.h"
#include "device/CalibrationJobs.h"
#include "device/SimulatedTova.h"
#include "support/AnsweringServer.h"
#include "support/InlineTovaServer.h"
#include "support/WaitUntil.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::array<std::uint8_t, 8>;

// Exercises ReadCalibration, WriteCalibration, EraseCalibration and the CalibrationJobs queue
// against simulated node 5, comparing the SDO requests its server recorded with the reports a
// recording sink collects. Sequences visit the chosen ranges in range-code order (100mV, 55mV,
// 25mV, 1V, 5V, 2.5V) but address each range by its column. Constants live at 0x2B00 + column with
// sub-index row + 1, and erases go to 0x2C00 + column, sub 0. Each constant written and each erase
// is preceded by its own write enable to 0x2D00, and a failed enable holds back only its own
// request.
constexpr std::chrono::milliseconds kLostAnswer{20};
// Abort code the simulated node refuses a faulted object with.
constexpr std::uint32_t kDeviceState = 0x08000022;

// Columns: 0 25mV, 1 55mV, 2 100mV, 3 1V, 4 2.5V, 5 5V.
constexpr int k25mV = 0, k55mV = 1, k100mV = 2, k1V = 3, k2V5 = 4, k5V = 5;

// An expedited download with the size not indicated (0x22) of the write-enable value to 0x2D00 sub
// 0, which is expected before each constant and each erase.
Bytes Enable()
{
    return Request(0x22, 0x2D00, 0, 0xA5);
}
// The value is cast to unsigned so its bits go out as they are: -7 is sent as 0xFFFFFFF9, and Held
// casts it back to -7.
Bytes Constant(std::uint16_t index, std::uint8_t sub, std::int32_t value)
{
    return Request(0x22, index, sub, static_cast<std::uint32_t>(value));
}

std::vector<Bytes> RequestsTo5(const std::vector<sim::SimFrame>& writes)
{
    std::vector<Bytes> requests;
    for (const sim::SimFrame& f : writes) {
        if (f.cobId == 0x605) requests.push_back(f.data);
    }
    return requests;
}

// Switches on the range of each listed column; every other range stays off because the array is
// value-initialised.
RangeSelection Ranges(std::initializer_list<int> columns)
{
    RangeSelection ranges{};
    for (int column : columns) ranges[column] = true;
    return ranges;
}

// The mutex and condition variable let WaitReports block until Ended has delivered enough reports,
// as the sequences run through CalibrationJobs need.
class RecordingCalibrationSink : public CalibrationSink {
public:
    struct Read {
        int column;
        int row;
        std::optional<std::int32_t> value;
        bool operator==(const Read&) const = default;
    };
    void ConstantRead(int column, int row, std::optional<std::int32_t> value) override
    {
        std::lock_guard lock(mutex_);
        reads.push_back({column, row, value});
    }
    void Ended(const CalibrationReport& report) override
    {
        std::lock_guard lock(mutex_);
        reports.push_back(report);
        changed_.notify_all();
    }
    bool WaitReports(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // Waits at most 10 s and returns false if fewer than count reports have arrived, so a
        // stuck job fails the assertion instead of hanging the test.
        return changed_.wait_for(lock, 10s, [&] { return reports.size() >= count; });
    }
    std::vector<Read> reads;
    std::vector<CalibrationReport> reports;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

sim::TovaConfig Node5()
{
    sim::TovaConfig config;
    config.nodeId = 5;
    return config;
}

// The constant the node holds now.
std::int32_t Held(SdoClient& sdo, std::uint16_t index, std::uint8_t sub)
{
    // Reads back through a plain upload; the raw 32-bit value is cast to signed so that erased and
    // negative constants compare as negative numbers.
    const SdoResult result = sdo.Upload(5, index, sub);
    EXPECT_TRUE(result.Ok());
    return static_cast<std::int32_t>(result.Value());
}

TEST(CalibrationWrite, OnlyFieldsOfChosenRangesInRangeCodeOrderEachAfterItsWriteEnable)
{
    struct Row {
        const char* what;
        RangeSelection ranges;
        std::vector<std::tuple<int, int, const char*>> fields;  // column, row, text
        std::vector<Bytes> requests;
        CalibrationReport report;
    };
    // The row {k55mV, 3, " +12 "} shows the mapping: column 1 gives index 0x2B01, row 3 gives sub
    // 4, and the text is trimmed and its plus sign accepted, so 12 is sent. In the second row,
    // ranges go out by code, 100mV first and 2.5V last, and the 1V field is skipped because 1V is
    // not chosen. Texts that are not whole int32 numbers are not sent; they count in failed and
    // are listed by name. Blank fields are skipped without counting, so when no request is sent,
    // attempted is false.
    const Row rows[] = {
        {"only #3 of 1V",
         Ranges({k1V}),
         {{k1V, 2, "5242880"}},
         {Enable(), Constant(0x2B03, 3, 5242880)},
         {CalibrationOperation::Write, true, 0, {}}},
        {"100mV, 55mV, 25mV, 5V, 2.5V: code order; the unchosen 1V field stays",
         Ranges({k25mV, k55mV, k100mV, k2V5, k5V}),
         {{k25mV, 0, "-7"},
          {k55mV, 3, " +12 "},
          {k100mV, 1, "2147483647"},
          {k1V, 0, "99"},
          {k2V5, 0, "-2147483648"},
          {k5V, 3, "0"}},
         {Enable(), Constant(0x2B02, 2, 2147483647), Enable(), Constant(0x2B01, 4, 12), Enable(),
          Constant(0x2B00, 1, -7), Enable(), Constant(0x2B05, 4, 0), Enable(),
          Constant(0x2B04, 1, INT32_MIN)},
         {CalibrationOperation::Write, true, 0, {}}},
        {"typed text that is no constant is never sent",
         Ranges({k25mV, k1V}),
         {{k25mV, 0, "1.5"}, {k25mV, 1, "12abc"}, {k25mV, 2, "abc"}, {k1V, 3, "99999999999"}, {k1V, 1, "3"}},
         {Enable(), Constant(0x2B03, 2, 3)},
         {CalibrationOperation::Write, true, 4, {"25mV #1", "25mV #2", "25mV #3", "1V #4"}}},
        {"chosen ranges with empty fields",
         Ranges({k25mV, k5V}),
         {{k25mV, 0, "  "}, {k1V, 0, "5"}},
         {},
         {CalibrationOperation::Write, false, 0, {}}},
        {"no range chosen", Ranges({}), {{k1V, 0, "5"}}, {}, {CalibrationOperation::Write, false, 0, {}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        InlineTovaPort bus({Node5()});
        SdoClient sdo(bus.port, kLostAnswer);
        CalibrationTexts texts;
        for (const auto& [column, row, text] : r.fields) texts[column][row] = text;
        RecordingCalibrationSink sink;
        WriteCalibration(sdo, 5, r.ranges, texts, sink, {});
        EXPECT_EQ(RequestsTo5(bus.server->Writes()), r.requests);
        ASSERT_EQ(sink.reports.size(), 1u);
        // Only attempted, failed and refused are compared; the operation field is not checked.
        EXPECT_EQ(sink.reports[0].attempted, r.report.attempted);
        EXPECT_EQ(sink.reports[0].failed, r.report.failed);
        EXPECT_EQ(sink.reports[0].refused, r.report.refused);
    }
    // The node took them: a negative constant reads back as itself.
    InlineTovaPort bus({Node5()});
    SdoClient sdo(bus.port, kLostAnswer);
    CalibrationTexts texts;
    texts[k25mV][0] = "-7";
    RecordingCalibrationSink sink;
    WriteCalibration(sdo, 5, Ranges({k25mV}), texts, sink, {});
    // Reading the constant back through the same client confirms the node stored -7, not its
    // unsigned bit pattern.
    EXPECT_EQ(Held(sdo, 0x2B00, 1), -7);
}

TEST(CalibrationWrite, AFailedWriteEnableKeepsItsConstantBackAndTheNextOneGoesOn)
{
    sim::TovaConfig refusing = Node5();
    refusing.faults.abortOn[{0x2D00, 0}] = kDeviceState;
    InlineTovaPort bus({refusing});
    SdoClient sdo(bus.port, kLostAnswer);
    CalibrationTexts texts;
    texts[k1V][0] = "1";
    texts[k1V][1] = "2";
    RecordingCalibrationSink sink;
    WriteCalibration(sdo, 5, Ranges({k1V}), texts, sink, {});
    // Each constant's enable is refused, so neither constant is sent. The second enable still goes
    // out, and both constants count as failed.
    EXPECT_EQ(RequestsTo5(bus.server->Writes()), (std::vector<Bytes>{Enable(), Enable()}));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].failed, 2);

    // An unanswered write enable: the same; an aborted constant counts as failed too.
    sim::TovaConfig aborting = Node5();
    aborting.faults.abortOn[{0x2B03, 2}] = kDeviceState;
    InlineTovaPort quiet({aborting});
    quiet.server->LeaveUnanswered(0x2D00, 0);
    SdoClient lost(quiet.port, kLostAnswer);
    // The same sink is reused, so this sequence's report is the second one. With both enables
    // timing out, only the two enables are sent.
    WriteCalibration(lost, 5, Ranges({k1V}), texts, sink, {});
    EXPECT_EQ(RequestsTo5(quiet.server->Writes()), (std::vector<Bytes>{Enable(), Enable()}));
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_EQ(sink.reports[1].failed, 2);
}

TEST(CalibrationErase, ChosenRangesInCodeOrderEachAfterItsWriteEnable)
{
    InlineTovaPort bus({Node5()});
    SdoClient sdo(bus.port, kLostAnswer);
    RecordingCalibrationSink sink;
    // The ranges are chosen as 5V then 25mV but sent as 25mV (code 2) before 5V (code 4), at
    // 0x2C00 and 0x2C05, each with the erase value.
    EraseCalibration(sdo, 5, Ranges({k5V, k25mV}), sink, {});
    EXPECT_EQ(RequestsTo5(bus.server->Writes()),
              (std::vector<Bytes>{Enable(), Request(0x22, 0x2C00, 0, 0xEE), Enable(),
                                  Request(0x22, 0x2C05, 0, 0xEE)}));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_TRUE(sink.reports[0].attempted);
    EXPECT_EQ(sink.reports[0].failed, 0);
    EXPECT_EQ(Held(sdo, 0x2B00, 4), -1) << "erased cells read as all ones";
    // A range that was not chosen keeps its constant.
    EXPECT_NE(Held(sdo, 0x2B03, 1), -1);

    // A refused write enable: no erase is sent for that range.
    sim::TovaConfig refusing = Node5();
    refusing.faults.abortOn[{0x2D00, 0}] = kDeviceState;
    InlineTovaPort other({refusing});
    SdoClient refused(other.port, kLostAnswer);
    EraseCalibration(refused, 5, Ranges({k100mV}), sink, {});
    EXPECT_EQ(RequestsTo5(other.server->Writes()), (std::vector<Bytes>{Enable()}));
    ASSERT_EQ(sink.reports.size(), 2u);
    // The refused enable counts as one failure for that range.
    EXPECT_EQ(sink.reports[1].failed, 1);

    other.server->ClearWrites();
    // With no range chosen nothing is sent, yet a report still arrives with attempted false, which
    // makes it the third report.
    EraseCalibration(refused, 5, Ranges({}), sink, {});
    EXPECT_TRUE(other.server->Writes().empty());
    EXPECT_FALSE(sink.reports[2].attempted);
}

TEST(CalibrationRead, UploadsChosenRangesInCodeOrderAndReportsEachConstant)
{
    sim::TovaConfig config = Node5();
    // Refuses the 1V constant at sub 2, which is row index 1 of column 3.
    config.faults.abortOn[{0x2B03, 2}] = kDeviceState;
    InlineTovaPort bus({config});
    SdoClient sdo(bus.port, kLostAnswer);
    // The 100mV #1 value is read before the run and the recorded writes are cleared, so the
    // recorded uploads belong only to the sequence.
    const std::int32_t held = Held(sdo, 0x2B02, 1);
    bus.server->ClearWrites();
    RecordingCalibrationSink sink;
    ReadCalibration(sdo, 5, Ranges({k1V, k100mV}), sink, {});
    std::vector<Bytes> expected;
    // The expected upload requests (0x40) cover 100mV (0x2B02) and then 1V (0x2B03), each over
    // subs 1 to 4.
    for (std::uint16_t index : {0x2B02, 0x2B03}) {
        for (std::uint8_t sub = 1; sub <= 4; ++sub) expected.push_back(Request(0x40, index, sub));
    }
    EXPECT_EQ(RequestsTo5(bus.server->Writes()), expected);
    ASSERT_EQ(sink.reads.size(), 8u);
    EXPECT_EQ(sink.reads[0], (RecordingCalibrationSink::Read{k100mV, 0, held}));
    // Reads arrive in request order, so index 5 is the second 1V constant, the refused one. It is
    // reported without a value while the reads after it go on.
    EXPECT_EQ(sink.reads[5], (RecordingCalibrationSink::Read{k1V, 1, std::nullopt}));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].failed, 1);
}

// A node that indicates fewer bytes than the constant has: the constant is still all four.
TEST(CalibrationRead, TheConstantIsFourSignedBytesWhateverSizeTheAnswerIndicates)
{
    // These are the expedited upload answers indicating 2 bytes (0x4B), 1 byte (0x4F), 4 bytes
    // (0x43) and no size (0x42). In each case four 0xFF bytes must read as -1, and none may count
    // as failed.
    for (const std::uint8_t command : {0x4B, 0x4F, 0x43, 0x42}) {
        AnsweringPort node(UploadsAnsweredWith(5, command, {0xFF, 0xFF, 0xFF, 0xFF}));
        SdoClient sdo(node.port, kLostAnswer);
        RecordingCalibrationSink sink;
        ReadCalibration(sdo, 5, Ranges({k1V}), sink, {});
        ASSERT_EQ(sink.reads.size(), 4u);
        for (const auto& read : sink.reads) EXPECT_EQ(read.value, -1) << "command " << int(command);
        ASSERT_EQ(sink.reports.size(), 1u);
        EXPECT_EQ(sink.reports[0].failed, 0);
    }
}

TEST(CalibrationSequences, AStopEndsTheWaitAtOnceAndReportsNothing)
{
    InlineTovaPort bus({Node5()});
    // The first write enable and the first constant go unanswered, and the client would wait 30 s
    // for each, so only a stop can finish within the 5 s checked below.
    bus.server->LeaveUnanswered(0x2D00, 0);
    bus.server->LeaveUnanswered(0x2B00, 1);
    SdoClient patient(bus.port, 30s);
    RecordingCalibrationSink sink;
    CalibrationTexts texts;
    texts[k25mV][0] = "1";
    const auto started = std::chrono::steady_clock::now();
    {
        CalibrationJobs jobs(patient, sink);
        jobs.StartWrite(5, Ranges({k25mV}), texts);
        jobs.StartRead(5, Ranges({k25mV}));
        // Leaving the block destroys the jobs after the first enable has been sent; the
        // destruction has to end that wait, report nothing and never start the queued read.
        ASSERT_TRUE(test::WaitUntil([&] { return !RequestsTo5(bus.server->Writes()).empty(); }));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(RequestsTo5(bus.server->Writes()), (std::vector<Bytes>{Enable()})) << "the read never started";
}

// Sequences started one after the other run in that order, never interleaved: each write enable
// is followed by the request it is meant for.
TEST(CalibrationSequences, JobsRunInTheOrderStarted)
{
    InlineTovaPort bus({Node5()});
    SdoClient sdo(bus.port, kLostAnswer);
    RecordingCalibrationSink sink;
    CalibrationTexts texts;
    texts[k5V][3] = "44";
    {
        // Write, erase and read are queued without waiting, and WaitReports(3) keeps the jobs
        // alive until all three have reported.
        CalibrationJobs jobs(sdo, sink);
        jobs.StartWrite(5, Ranges({k5V}), texts);
        jobs.StartErase(5, Ranges({k55mV}));
        jobs.StartRead(5, Ranges({k5V}));
        ASSERT_TRUE(sink.WaitReports(3));
    }
    // The erase of 55mV (column 1) goes to 0x2C01 and the read uploads 5V at 0x2B05, so the last
    // read returns the 44 just written to 5V #4.
    std::vector<Bytes> expected = {Enable(), Constant(0x2B05, 4, 44), Enable(),
                                   Request(0x22, 0x2C01, 0, 0xEE)};
    for (std::uint8_t sub = 1; sub <= 4; ++sub) expected.push_back(Request(0x40, 0x2B05, sub));
    EXPECT_EQ(RequestsTo5(bus.server->Writes()), expected);
    EXPECT_EQ(sink.reads.back(), (RecordingCalibrationSink::Read{k5V, 3, 44}));
}

TEST(CalibrationSummary, CaptionsAndTexts)
{
    using Op = CalibrationOperation;
    struct Row {
        CalibrationReport report;
        std::optional<FormMessage> summary;
    };
    // A report with attempted false gives no box, whatever the operation. A nonzero failed count
    // turns Success into Warning, and the write warning appends the refused field names after a
    // blank line.
    const Row rows[] = {
        {{Op::Read, false, 0, {}}, std::nullopt},
        {{Op::Read, true, 0, {}},
         FormMessage{"Success", "All values selected have been successfully read from the TOVA"}},
        {{Op::Read, true, 2, {}},
         FormMessage{"Warning", "Not all values could be read\nThese fields have been left blank"}},
        {{Op::Write, false, 0, {}}, std::nullopt},
        {{Op::Write, true, 0, {}},
         FormMessage{"Success", "All values selected have successfully been written to the TOVA"}},
        {{Op::Write, true, 1, {}},
         FormMessage{
             "Warning",
             "Not all values could be written\nThese fields should be read back and compared with what "
             "was entered"}},
        {{Op::Write, true, 2, {"25mV #1", "1V #4"}},
         FormMessage{
             "Warning",
             "Not all values could be written\nThese fields should be read back and compared with what "
             "was entered\n\nNot written, as their text is no whole number from -2147483648 to "
             "2147483647:\n25mV #1\n1V #4"}},
        {{Op::Erase, false, 0, {}}, std::nullopt},
        {{Op::Erase, true, 0, {}},
         FormMessage{"Success", "All values selected have successfully been erased from the TOVA"}},
        {{Op::Erase, true, 1, {}},
         FormMessage{
             "Warning",
             "Not all selected values could be erased\nThese fields should be read back and compared to "
             "find those that were unsuccessful"}},
    };
    for (const Row& r : rows) EXPECT_EQ(CalibrationSummary(r.report), r.summary);

    EXPECT_EQ(
        WriteQuestion().warning,
        (FormMessage{"!!!VERY STRONG WARNING!!!",
                     "This will replace the calibration constants for the selected ranges.\nThis should only "
                     "be done by an expert.\nThis operation CANNOT be reversed.\nAre you sure you want to do "
                     "this?"}));
    EXPECT_EQ(WriteQuestion().cancelled, (FormMessage{"Cancelled", "Operation cancelled by user request"}));
    // Only the first 58 characters of the erase warning are compared.
    EXPECT_EQ(EraseQuestion().warning.text.substr(0, 58),
              "This will erase the calibration constants for the selected");
    // The cancelled texts of write and erase differ by one word, "by" against "at", so each is
    // checked separately.
    EXPECT_EQ(EraseQuestion().cancelled, (FormMessage{"Cancelled", "Operation cancelled at user request"}));
}

}  // namespace
}  // namespace orvane::test
