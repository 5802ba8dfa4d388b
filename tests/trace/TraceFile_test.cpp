/*
 * Checks that trace files round-trip: a writer from CreateTraceFile takes frames and notices, and
 * leaves the target file untouched until Commit; a reader from OpenTraceFile then returns the same
 * frames. Each test gets its own temporary folder, cleared before and after, so Names() can show
 * that no extra file is left beside the target. Further tests check that folders, fifos, missing
 * files and foreign content are refused with exact messages. A last test checks that a reader
 * stops at the file size it saw when it opened.
 */
#include "trace/TraceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep concurrent test processes and separate tests out
        // of each other's folders; remove_all first clears anything left by an earlier run that
        // did not reach TearDown.
        folder_ =
            fs::temp_directory_path() / ("orvane-trace-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const char* name) const { return (folder_ / name).string(); }
    static std::string Content(const std::string& path)
    {
        // Reads in binary so comparisons are byte-exact with what Put wrote.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Put(const std::string& path, const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the next step reads or opens the file.
        std::ofstream(path, std::ios::binary) << text;
    }
    // directory_iterator gives no set order, so the tests compare this list only where a single
    // entry is expected.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder_))
            names.push_back(item.path().filename().string());
        return names;
    }

    fs::path folder_;
};

// Six frames, one for each form a writer must keep: a 1-byte standard frame, an 8-byte extended
// frame, a remote frame, an FD frame with bit rate switch, a 64-byte extended FD frame and an
// empty frame with identifier 0.
std::vector<CanFrame> SampleFrames()
{
    std::vector<CanFrame> frames;
    // A fixed second count, shifted by kEpochDelta1601Seconds and scaled to ticks, so all six
    // stamps are whole seconds plus a step.
    const std::uint64_t start = (1700000000ULL + kEpochDelta1601Seconds) * kTicksPerSecond;
    for (int i = 0; i < 6; ++i) {
        CanFrame frame;
        // Steps of 12340 ticks; ports alternate between can0 for even and vcan7 for odd frames.
        frame.timeStamp = start + static_cast<std::uint64_t>(i) * 12340;
        frame.portName = i % 2 == 0 ? "can0" : "vcan7";
        std::uint8_t bytes[64];
        // Byte b of frame i is i*16+b, so every frame's payload differs; the largest value is
        // 4*16+63 = 127, which fits a byte.
        for (int b = 0; b < 64; ++b) bytes[b] = static_cast<std::uint8_t>(i * 16 + b);
        switch (i) {
            case 0:
                frame.cobId = 0x701;
                SetFrameBytes(frame, bytes, 1);
                break;
            case 1:
                frame.format = kFrameExtended;
                frame.extendedId = 0x18FEF100;
                SetFrameBytes(frame, bytes, 8);
                break;
            case 2:
                frame.cobId = 0x605;
                // A remote frame with dlc 8 and no payload checks that the length survives on its
                // own.
                frame.rtr = 1;
                frame.dlc = 8;
                break;
            case 3:
                frame.format = kFrameFd | kFrameBitRateSwitch;
                frame.cobId = 0x123;
                SetFrameBytes(frame, bytes, 20);
                break;
            case 4:
                frame.format = kFrameFd | kFrameExtended;
                frame.extendedId = 0x42;
                SetFrameBytes(frame, bytes, 64);
                break;
            default:
                frame.cobId = 0;
                SetFrameBytes(frame, bytes, 0);
                break;
        }
        frames.push_back(frame);
    }
    return frames;
}

// Every frame form written by each writer reads back the same, with its direction where the
// format keeps one, in a file that replaced the old one only at Commit.
TEST_F(TraceFileTest, WrittenFilesReadBackTheSameFrames)
{
    for (TraceFileFormat format : {TraceFileFormat::CandumpLog, TraceFileFormat::Pcapng}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string path = Path("out.trace");
        Put(path, "old");
        std::string error;
        auto writer = CreateTraceFile(path, format, "can9", error);
        ASSERT_TRUE(writer) << error;
        const auto frames = SampleFrames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Only frame 1 is marked Sent, so a format that loses direction reads it back as
            // Received.
            ASSERT_TRUE(writer->Write(frames[i], i == 1 ? TraceKind::Sent : TraceKind::Received));
        }
        // A notice is not a frame: it ends up in Skipped (1), not in Written, and the reader sees
        // only the six frames.
        EXPECT_TRUE(writer->WriteNotice(frames[0].timeStamp, "port opened", false));
        EXPECT_EQ(Content(path), "old");
        ASSERT_TRUE(writer->Commit()) << writer->Error();
        EXPECT_EQ(writer->Written(), frames.size());
        EXPECT_EQ(writer->Skipped(), 1u);
        // After Commit the target is the only entry, so whatever the writer wrote before Commit
        // was moved or removed.
        EXPECT_EQ(Names(), std::vector<std::string>{"out.trace"});

        auto reader = OpenTraceFile(path, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->Format(), format);
        TraceFileEntry entry;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(reader->Next(entry)) << reader->Error();
            const CanFrame& want = frames[i];
            // Stamps come back cut to a multiple of 10 ticks: a stamp ending in 7 reads back
            // ending in 0.
            EXPECT_EQ(entry.frame.timeStamp, want.timeStamp - want.timeStamp % 10);
            EXPECT_EQ(entry.frame.portName, want.portName);
            EXPECT_EQ(FrameIdentifier(entry.frame), FrameIdentifier(want));
            EXPECT_EQ(entry.frame.format, want.format);
            EXPECT_EQ(entry.frame.rtr, want.rtr);
            EXPECT_EQ(entry.frame.dlc, want.dlc);
            EXPECT_EQ(entry.frame.data, want.data);
            EXPECT_EQ(entry.frame.fdData, want.fdData);
            const bool keepsDirection = format == TraceFileFormat::Pcapng;
            EXPECT_EQ(entry.kind, keepsDirection && i == 1 ? TraceKind::Sent : TraceKind::Received);
        }
        // A clean end is Next returning false with an empty Error, nothing skipped, and Position
        // at Size.
        EXPECT_FALSE(reader->Next(entry));
        EXPECT_EQ(reader->Error(), "");
        EXPECT_EQ(reader->Skipped(), 0u);
        EXPECT_EQ(reader->Position(), reader->Size());
    }
}

// Destroying a writer without Commit must keep the old content and leave no second file.
TEST_F(TraceFileTest, WriterDroppedWithoutCommitLeavesTheOldFile)
{
    const std::string path = Path("keep.log");
    Put(path, "old");
    std::string error;
    {
        auto writer = CreateTraceFile(path, TraceFileFormat::CandumpLog, "can0", error);
        ASSERT_TRUE(writer);
        writer->Write(SampleFrames()[0], TraceKind::Received);
    }
    EXPECT_EQ(Content(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"keep.log"});
}

// Each input that is not a trace file gives its own exact message; the missing file reports the
// system's error text, and a two-byte file is too short to be recognised.
TEST_F(TraceFileTest, RefusesWhatIsNoTraceFile)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Put(Path("text.txt"), "hello\n");
    Put(Path("short"), "\xA1\xB2");
    struct Case {
        std::string path;
        std::string error;
    };
    for (const Case& c :
         {Case{folder_.string(), "a folder, not a regular file"}, Case{fifo, "not a regular file"},
          Case{Path("missing"), "No such file or directory"},
          Case{Path("text.txt"), "not a candump log or capture file"},
          Case{Path("short"), "not a candump log or capture file"}}) {
        std::string error;
        EXPECT_FALSE(OpenTraceFile(c.path, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // Creating a trace file refuses a folder and a fifo with the same messages as opening one.
    EXPECT_FALSE(CreateTraceFile(folder_.string(), TraceFileFormat::CandumpLog, "can0", error));
    EXPECT_EQ(error, "a folder, not a regular file");
    EXPECT_FALSE(CreateTraceFile(fifo, TraceFileFormat::Pcapng, "can0", error));
    EXPECT_EQ(error, "not a regular file");
}

// The size is taken at opening: a line appended afterwards is not returned, so two frames are
// read, and stopping there is not an error.
TEST_F(TraceFileTest, AFileThatGrowsIsReadToItsSizeAtOpening)
{
    const std::string path = Path("grow.log");
    Put(path, "(1.000000) can0 101#01\n(1.000000) can0 102#02\n");
    std::string error;
    auto reader = OpenTraceFile(path, error);
    ASSERT_TRUE(reader) << error;
    std::ofstream(path, std::ios::binary | std::ios::app) << "(1.000000) can0 103#03\n";
    TraceFileEntry entry;
    int count = 0;
    while (reader->Next(entry)) ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(reader->Error(), "");
}

}  // namespace
}  // namespace orvane
