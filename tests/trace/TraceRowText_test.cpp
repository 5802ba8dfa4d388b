// The texts of a Trace window's rows over a small store: times in each mode, directions, 11- and
// 29-bit identifiers, remote and FD data, decoded lines without their time, notices, the status
// line; and saving a snapshot or some of its entries.
#include "trace/TraceRowText.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempFolder.h"
#include "trace/TraceSave.h"
#include "traffic/DisplayFormat.h"

namespace orvane {
namespace {

// 2026-12-14 09:15:02.137250 UTC as 1601 ticks.
constexpr std::uint64_t kStamp = (kEpochDelta1601Seconds + 1797239702ULL) * kTicksPerSecond + 1372500;

// An extended id goes to extendedId; otherwise the id is cut to 16 bits and stored in cobId. The
// dlc is set to the number of bytes given.
CanFrame Frame(std::uint32_t id, std::vector<std::uint8_t> bytes, std::uint8_t format = 0,
               std::uint64_t at = kStamp)
{
    CanFrame frame;
    frame.timeStamp = at;
    frame.format = format;
    if ((format & kFrameExtended) != 0)
        frame.extendedId = id;
    else
        frame.cobId = static_cast<std::uint16_t>(id);
    frame.dlc = static_cast<std::uint8_t>(bytes.size());
    SetFrameBytes(frame, bytes.data(), static_cast<int>(bytes.size()));
    return frame;
}

class TraceRowTextTest : public test::TempFolderTest {
protected:
    // TZ is set to UTC and RefreshUtcOffset is called so absolute times print the same on any
    // host. The numbered comments give each entry's index in the view.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        setenv("TZ", "UTC", 1);
        RefreshUtcOffset();
        store.Append(Frame(0x705, {0x00}), TraceKind::Received);                         // 0
        store.Append(Frame(0x1abcdef0, {0x11, 0x22}, kFrameExtended), TraceKind::Sent);  // 1
        // A remote frame with no bytes but dlc 4: its data column reads "remote" and its dlc
        // column reads 4.
        CanFrame remote = Frame(0x285, {});
        remote.rtr = 1;
        remote.dlc = 4;
        store.Append(remote, TraceKind::Sent);                          // 2
        // The flag sets the direction text: false shows "--" and true shows "!!".
        store.AppendNotice(kStamp + 10, "Port opened", false);          // 3
        store.AppendNotice(kStamp + 20, "Passive error on bus", true);  // 4
        std::vector<std::uint8_t> twelve(12);
        for (std::size_t i = 0; i < twelve.size(); ++i) twelve[i] = static_cast<std::uint8_t>(i);
        store.Append(Frame(0x123, twelve, kFrameFd), TraceKind::Received);                         // 5
        store.Append(Frame(0x585, {0x43, 0, 0x10, 0, 0x91, 0x01, 0x03, 0}), TraceKind::Received);  // 6
        // The snapshot is taken after every append, so all the tests read the same seven entries.
        view = store.Snapshot();
    }

    FrameStore store;
    FrameStoreView view;
};

TEST_F(TraceRowTextTest, ColumnsOfFramesAndNotices)
{
    // Notices leave the id, dlc and data columns empty. The FD frame with twelve bytes shows 9 in
    // the dlc column.
    const struct {
        std::uint64_t n;
        const char* dir;
        const char* id;
        const char* dlc;
        const char* data;
    } cases[] = {
        {0, "Rx", "705", "1", "00"},     {1, "Tx", "1abcdef0", "2", "11 22"},
        {2, "Tx", "285", "4", "remote"}, {3, "--", "", "", ""},
        {4, "!!", "", "", ""},           {5, "Rx", "123", "9", "00 01 02 03 04 05 06 07 08 09 0a 0b"},
    };
    for (const auto& c : cases) {
        const TraceRecord& record = view.Record(c.n);
        EXPECT_EQ(TraceDirText(record.kind), c.dir) << c.n;
        EXPECT_EQ(TraceIdText(record), c.id) << c.n;
        EXPECT_EQ(TraceDlcText(record), c.dlc) << c.n;
        EXPECT_EQ(TraceDataText(view, c.n), c.data) << c.n;
    }
}

TEST_F(TraceRowTextTest, DecodedTextHasNoTimeAndJoinsTheSecondLine)
{
    // Decoded text leaves out the time. Under Tova the second line of the SDO row is joined on
    // with " | ", and a notice decodes to its own text.
    TraceRowDecoder decoder;
    EXPECT_EQ(decoder.Decoded(view, 0, CanOpen), "Bootup, Node ID = 05, DLC = 1, Data (hex) = 00");
    EXPECT_EQ(decoder.Decoded(view, 0, CanLayer2), "705 0 1 00");
    EXPECT_EQ(decoder.Decoded(view, 6, Tova),
              "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 91 01 03 00 | "
              "#databytes 4: (0x00030191)");
    EXPECT_EQ(decoder.Decoded(view, 3, CanOpen), "Port opened");
    EXPECT_EQ(decoder.Decoded(view, 4, CanLayer2), "Passive error on bus");
}

TEST(TraceRowTimes, AbsoluteAndElapsedTimes)
{
    setenv("TZ", "UTC", 1);
    RefreshUtcOffset();
    EXPECT_EQ(TraceTimeText(TraceTimeMode::Absolute, kStamp, std::nullopt), "09:15:02.137250");
    // 12345678 ticks reads as 1.234567: the seventh decimal is dropped, not rounded up. A previous
    // stamp later than the entry gives a negative time, and no previous stamp gives zero.
    EXPECT_EQ(TraceTimeText(TraceTimeMode::SinceStart, kStamp + 12345678, kStamp), "1.234567");
    EXPECT_EQ(TraceTimeText(TraceTimeMode::SincePrevious, kStamp, kStamp + 1000), "-0.000100");
    EXPECT_EQ(TraceTimeText(TraceTimeMode::SincePrevious, kStamp, std::nullopt), "0.000000");
    EXPECT_EQ(TraceElapsedTime(kStamp + 3600ULL * kTicksPerSecond, kStamp), "3600.000000");
}

TEST(TraceRowTimes, StatusLineSaysWhatWasDroppedAndABudgetOfNothing)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // The dropped count is mentioned only when it is not zero. A budget of 0 switches to its own
    // wording.
    EXPECT_EQ(TraceStatusText(10, 20, 0, 256 * kMiB), "10 entries shown / 20 held");
    EXPECT_EQ(TraceStatusText(10, 20, 300, 256 * kMiB),
              "10 entries shown / 20 held; 300 oldest dropped (budget 256 MiB)");
    EXPECT_EQ(TraceStatusText(0, 0, 7, 0), "The trace keeps nothing (budget 0 MiB); 7 entries dropped");
    // One waiting entry takes the singular form; any other count takes the plural.
    EXPECT_EQ(TracePausedText(1), "Paused: 1 new entry waits");
    EXPECT_EQ(TracePausedText(42), "Paused: 42 new entries wait");
    // Columns are joined by tabs, with no trailing tab.
    EXPECT_EQ(TraceRowLine({"t", "Rx", "705", "1", "00", "Bootup"}), "t\tRx\t705\t1\t00\tBootup");
}

TEST_F(TraceRowTextTest, SavesTheWholeSnapshotOrSomeEntriesAndReadsThemBack)
{
    // Notices are not written as frames. So all seven entries give 5 frames, and the picked
    // entries 0, 3 and 6 give 2, because entry 3 is a notice.
    const struct {
        const char* name;
        std::optional<std::vector<std::uint64_t>> entries;
        std::uint64_t frames;
    } cases[] = {
        {"all.log", std::nullopt, 5},
        {"some.log", std::vector<std::uint64_t>{0, 3, 6}, 2},
        {"all.pcapng", std::nullopt, 5},
    };
    for (const auto& c : cases) {
        const std::string path = Path(c.name);
        const TraceSaveResult saved = SaveTrace(view, c.entries, path, "can0", {});
        ASSERT_TRUE(saved.saved) << c.name << ": " << saved.error;
        EXPECT_EQ(saved.written, c.frames) << c.name;
        FrameStore back;
        const TraceLoadResult loaded = LoadTraceFile(path, back);
        EXPECT_EQ(loaded.error, "") << c.name;
        EXPECT_EQ(loaded.frames, c.frames) << c.name;
        const FrameStoreView again = back.Snapshot();
        ASSERT_GT(again.Size(), 0u);
        // In each case the first entry read back is the 0x705 frame, which shows the entries kept
        // their order.
        EXPECT_EQ(TraceIdText(again.Record(again.First())), "705") << c.name;
    }
    // The format is chosen from the extension, ignoring case. Any other extension falls back to
    // the candump log format.
    EXPECT_EQ(TraceFormatForPath("/x/Trace.PCAPNG"), TraceFileFormat::Pcapng);
    EXPECT_EQ(TraceFormatForPath("/x/trace.txt"), TraceFileFormat::CandumpLog);
}

TEST_F(TraceRowTextTest, AStoppedOrFailedSaveLeavesTheTargetAlone)
{
    const std::string path = Path("kept.log");
    Write(path, "old\n");
    // A stop requested before the save starts means nothing is written, so the old contents of the
    // target file stay.
    std::stop_source stop;
    stop.request_stop();
    const TraceSaveResult stopped = SaveTrace(view, std::nullopt, path, "can0", stop.get_token());
    EXPECT_FALSE(stopped.saved);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(Read(path), "old\n");

    // A folder that does not exist makes the save fail with a non-empty error.
    const TraceSaveResult failed = SaveTrace(view, std::nullopt, Path("no/such/folder/x.log"), "can0", {});
    EXPECT_FALSE(failed.saved);
    EXPECT_NE(failed.error, "");
}

}  // namespace
}  // namespace orvane
