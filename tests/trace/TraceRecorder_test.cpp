#include "trace/TraceRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "support/FileSizeCap.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

CanFrame Numbered(std::uint32_t n)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(0x100 + n % 0x600);
    frame.timeStamp = (1700000000ULL + kEpochDelta1601Seconds) * kTicksPerSecond + n * 10ULL;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                   static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    SetFrameBytes(frame, bytes, 4);
    return frame;
}

std::uint32_t NumberOf(const CanFrame& frame)
{
    return frame.data[0] | frame.data[1] << 8 | frame.data[2] << 16 |
           static_cast<std::uint32_t>(frame.data[3]) << 24;
}

class TraceRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ =
            fs::temp_directory_path() / ("orvane-recorder-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        path_ = (folder_ / "rec.pcapng").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<TraceFileWriter> Writer()
    {
        std::string error;
        auto writer = CreateTraceFile(path_, TraceFileFormat::Pcapng, "can0", error);
        EXPECT_TRUE(writer) << error;
        return writer;
    }
    std::vector<TraceFileEntry> ReadBack()
    {
        std::string error;
        auto reader = OpenTraceFile(path_, error);
        EXPECT_TRUE(reader) << error;
        std::vector<TraceFileEntry> entries;
        TraceFileEntry entry;
        while (reader && reader->Next(entry)) entries.push_back(entry);
        return entries;
    }

    fs::path folder_;
    std::string path_;
};

// Entries appended while the worker runs, before and after its passes, all reach the file in
// order, with their direction; notices are passed over and counted; the file appears only at Stop.
TEST_F(TraceRecorderTest, RecordsEveryEntryAppendedWhileRunning)
{
    FrameStore store;
    store.Append(Numbered(999), TraceKind::Received);  // before the recorder: not recorded
    TraceRecorder recorder(store, Writer(), TraceRecorder::From::Now, std::chrono::milliseconds(1));
    std::promise<TraceRecordResult> finished;
    recorder.SetOnFinished([&](const TraceRecordResult& result) { finished.set_value(result); });
    recorder.Start();
    constexpr std::uint32_t kCount = 20000;
    for (std::uint32_t n = 0; n < kCount; ++n) {
        store.Append(Numbered(n), n % 3 == 0 ? TraceKind::Sent : TraceKind::Received);
        if (n % 5000 == 0) store.AppendNotice(Numbered(n).timeStamp, "note", false);
    }
    EXPECT_FALSE(fs::exists(path_));
    const TraceRecordResult result = recorder.Stop();
    EXPECT_TRUE(result.committed) << result.error;
    EXPECT_EQ(result.written, kCount);
    EXPECT_EQ(result.lost, 0u);
    EXPECT_EQ(result.notices, 4u);
    EXPECT_TRUE(recorder.Finished());
    EXPECT_EQ(finished.get_future().get().written, kCount);
    const auto entries = ReadBack();
    ASSERT_EQ(entries.size(), kCount);
    for (std::uint32_t n = 0; n < kCount; ++n) {
        ASSERT_EQ(NumberOf(entries[n].frame), n);
        ASSERT_EQ(entries[n].kind, n % 3 == 0 ? TraceKind::Sent : TraceKind::Received);
    }
}

// Entries the store dropped to its budget before the worker reached them are counted as lost;
// what the store still held is written.
TEST_F(TraceRecorderTest, CountsEntriesDroppedBeforeTheyWereWritten)
{
    FrameStore store(64 * 1024);
    TraceRecorder recorder(store, Writer(), TraceRecorder::From::Oldest, std::chrono::hours(1));
    constexpr std::uint32_t kCount = 50000;
    for (std::uint32_t n = 0; n < kCount; ++n) store.Append(Numbered(n), TraceKind::Received);
    ASSERT_GT(store.Dropped(), 0u);
    const std::uint64_t dropped = store.Dropped();
    recorder.Start();
    const TraceRecordResult result = recorder.Stop();
    EXPECT_TRUE(result.committed) << result.error;
    EXPECT_EQ(result.lost, dropped);
    EXPECT_EQ(result.written + result.lost, kCount);
    const auto entries = ReadBack();
    ASSERT_EQ(entries.size(), result.written);
    EXPECT_EQ(NumberOf(entries.front().frame), dropped);
    EXPECT_EQ(NumberOf(entries.back().frame), kCount - 1);
}

// A recorder dropped while running still writes the rest and commits.
TEST_F(TraceRecorderTest, DestructionStopsAndCommits)
{
    FrameStore store;
    {
        TraceRecorder recorder(store, Writer(), TraceRecorder::From::Now, std::chrono::hours(1));
        recorder.Start();
        store.Append(Numbered(7), TraceKind::Received);
    }
    const auto entries = ReadBack();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(NumberOf(entries[0].frame), 7u);
}

// A disk that fills up (a file size cap) fails the recording: the reason is reported, nothing is
// said to be committed, the old file stays and no fresh file is left beside it.
TEST_F(TraceRecorderTest, AFullDiskFailsWithTheReasonAndKeepsTheOldFile)
{
    std::ofstream(path_) << "old";
    FrameStore store;
    TraceRecorder recorder(store, Writer(), TraceRecorder::From::Oldest, std::chrono::hours(1));
    for (std::uint32_t n = 0; n < 100000; ++n) store.Append(Numbered(n), TraceKind::Received);
    TraceRecordResult result;
    {
        test::FileSizeCap cap(64 * 1024);
        ASSERT_TRUE(cap.Ok());
        recorder.Start();
        result = recorder.Stop();
    }
    EXPECT_FALSE(result.committed);
    EXPECT_EQ(result.error, "File too large");
    std::ifstream in(path_);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orvane
