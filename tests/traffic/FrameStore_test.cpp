// The trace's frame store: entries kept as they came (frames of every format, notices), numbering
// that survives drops, the budget, and snapshots read while writers go on.
#include "traffic/FrameStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Builds a classic frame with DLC 8 and data bytes first, first+1, …, first+7.
CanFrame Classic(std::uint16_t id, std::uint64_t time, std::uint8_t first = 0)
{
    CanFrame frame;
    frame.cobId = id;
    frame.timeStamp = time;
    frame.dlc = 8;
    for (int i = 0; i < 8; ++i)
        frame.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first + i);
    return frame;
}

// Builds an FD frame with bit rate switch. The id goes in extendedId or cobId depending on the
// extended flag, and there are length payload bytes 0xa0, 0xa1, …. The stamp is always 77, so
// tests check FD frames by their bytes rather than their stamp.
CanFrame Fd(std::uint32_t id, bool extended, int length)
{
    CanFrame frame;
    frame.format =
        static_cast<std::uint8_t>(kFrameFd | kFrameBitRateSwitch | (extended ? kFrameExtended : 0));
    if (extended) {
        frame.extendedId = id;
    } else {
        frame.cobId = static_cast<std::uint16_t>(id);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xa0 + i);
    SetFrameBytes(frame, bytes.data(), length);
    frame.timeStamp = 77;
    return frame;
}

// Compares through FrameIdentifier, FrameLength and FrameByte, so classic, extended and FD frames
// compare alike whichever field holds their id or bytes.
void ExpectSameFrame(const CanFrame& got, const CanFrame& want)
{
    EXPECT_EQ(got.timeStamp, want.timeStamp);
    EXPECT_EQ(FrameIdentifier(got), FrameIdentifier(want));
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.dlc, want.dlc);
    EXPECT_EQ(got.rtr, want.rtr);
    // ASSERT rather than EXPECT, so that the byte loop never reads past the shorter frame.
    ASSERT_EQ(FrameLength(got), FrameLength(want));
    for (int i = 0; i < FrameLength(want); ++i)
        EXPECT_EQ(FrameByte(got, i), FrameByte(want, i)) << "byte " << i;
}

TEST(FrameStore, KeepsEveryFormatAndNoticeAsItCame)
{
    CanFrame remote = Classic(0x705, 5);
    remote.rtr = 1;
    remote.dlc = 1;
    CanFrame extended = Classic(0, 6, 0x10);
    extended.format = kFrameExtended;
    extended.extendedId = 0x1abcdef0;
    CanFrame shortDlc = Classic(0x181, 7, 0x20);
    shortDlc.dlc = 3;
    // Eight frames covering classic, remote, extended, short DLC, and FD of several lengths with
    // both standard and extended ids.
    const std::vector<CanFrame> frames = {
        Classic(0x000, 1),
        remote,
        extended,
        shortDlc,
        Fd(0x123, false, 8),
        Fd(0x123, false, 12),
        Fd(0x1fffffff, true, 64),
        Fd(0x7ff, false, 48),
    };

    FrameStore store;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Even positions are stored as received and odd ones as sent, which the checks below
        // repeat.
        store.Append(frames[i], i % 2 == 0 ? TraceKind::Received : TraceKind::Sent);
        // The notice follows the fourth frame, so it takes entry number 4 and every later frame
        // moves up by one.
        if (i == 3) store.AppendNotice(99, "Bus can0 is functioning correctly", false);
    }
    store.AppendNotice(100, "Lost the bus can0", true);
    // An empty notice text is still kept as an entry of its own.
    store.AppendNotice(101, "", false);

    const FrameStoreView view = store.Snapshot();
    // Eight frames plus three notices give eleven entries.
    ASSERT_EQ(view.Size(), frames.size() + 3);
    std::uint64_t n = 0;
    // i walks the frames and n the entries; n skips one extra step at the notice.
    for (std::size_t i = 0; i < frames.size(); ++i, ++n) {
        if (i == 4) {
            EXPECT_EQ(view.Record(n).kind, TraceKind::Notice);
            EXPECT_EQ(view.NoticeText(n), "Bus can0 is functioning correctly");
            // A notice's time stamp is read through Frame like that of any frame.
            EXPECT_EQ(view.Frame(n).timeStamp, 99u);
            ++n;
        }
        SCOPED_TRACE(i);
        EXPECT_EQ(view.Record(n).kind, i % 2 == 0 ? TraceKind::Received : TraceKind::Sent);
        EXPECT_EQ(view.Record(n).id, FrameIdentifier(frames[i]));
        EXPECT_TRUE(view.NoticeText(n).empty());
        ExpectSameFrame(view.Frame(n), frames[i]);
    }
    // A notice added with the error flag set is stored as kind Error rather than Notice.
    EXPECT_EQ(view.Record(n).kind, TraceKind::Error);
    EXPECT_EQ(view.NoticeText(n), "Lost the bus can0");
    EXPECT_EQ(view.Record(n + 1).kind, TraceKind::Notice);
    EXPECT_EQ(view.NoticeText(n + 1), "");
}

TEST(FrameStore, LongNoticeIsCut)
{
    FrameStore store;
    store.AppendNotice(1, std::string(200000, 'x'), false);
    const FrameStoreView view = store.Snapshot();
    // The 200000-character notice is cut to exactly 64 KiB.
    EXPECT_EQ(view.NoticeText(0).size(), 64u * 1024);
}

// Budgets from nothing to several chunks: the bytes held never pass the budget, chunks go whole
// (oldest first), and an entry keeps its number (its time stamp here) while others are dropped.
TEST(FrameStore, HoldsToItsBudgetAndNumbersStay)
{
    struct Case {
        std::uint64_t budget;
        bool withNotices;
        bool keepsSome;
    };
    // A budget of 23 is too small for even one entry, while 30 already keeps some at the end.
    // Budgets of 4000000 span several chunks.
    const Case cases[] = {
        {0, false, false},      {0, true, false},      {23, false, false}, {30, false, true},
        {1000, false, true},    {1000, true, true},    {5000, true, true}, {100000, true, true},
        {4000000, false, true}, {4000000, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        FrameStore store(c.budget);
        const std::uint64_t total = 200000;
        for (std::uint64_t t = 0; t < total; ++t) {
            // Every seventh step is a notice instead of a frame, and its error flag is set when t
            // is even.
            if (c.withNotices && t % 7 == 3) {
                store.AppendNotice(t, "notice " + std::to_string(t), t % 2 == 0);
            } else {
                // Every fifth step appends a 24-byte FD frame (stamp 77); the others are classic
                // frames whose stamp is t.
                store.Append(t % 5 == 0 ? Fd(0x100, false, 24) : Classic(0x181, t), TraceKind::Received);
            }
            // Checked after every single append, not only at the end.
            EXPECT_LE(store.BytesHeld(), c.budget);
        }
        const FrameStoreView view = store.Snapshot();
        // Each t adds exactly one entry, so entry numbers equal t, and the count of appended
        // entries is never reduced by drops.
        EXPECT_EQ(store.Appended(), total);
        EXPECT_EQ(view.End(), total);
        EXPECT_EQ(view.Dropped() + view.Size(), total);
        // Dropping is oldest first, so the first kept number equals the number dropped.
        EXPECT_EQ(view.First(), view.Dropped());
        EXPECT_EQ(view.Size() > 0, c.keepsSome);
        if (c.budget == 0) {
            EXPECT_EQ(store.BytesHeld(), 0u);
        }
        if (c.budget >= 4000000) {
            // With a large budget the store does not drop far below it: more than half stays held.
            EXPECT_GT(store.BytesHeld(), c.budget / 2);
        }
        // Because an entry's number equals its t, notice text, classic stamp and FD bytes can each
        // be checked against n.
        view.ForEach(view.First(), view.End(), [&](std::uint64_t n, const TraceRecord& record) {
            if (record.kind == TraceKind::Notice || record.kind == TraceKind::Error) {
                ASSERT_EQ(view.NoticeText(n), "notice " + std::to_string(n));
            } else if (record.format == 0) {
                ASSERT_EQ(record.timeStamp, n);
            } else {
                ASSERT_EQ(FrameLength(view.Frame(n)), 24);
                ASSERT_EQ(FrameByte(view.Frame(n), 23), 0xa0 + 23);
            }
        });
    }
}

TEST(FrameStore, ChunksGoWholeAndTheOldestFirst)
{
    // 3072 bytes: chunks of 16 records, 8 of them fit.
    FrameStore store(3072);
    for (std::uint64_t t = 0; t < 1000; ++t) store.Append(Classic(0x181, t), TraceKind::Received);
    const FrameStoreView view = store.Snapshot();
    // Dropping whole chunks leaves the first kept number on a chunk boundary.
    EXPECT_EQ(view.First() % 16, 0u);
    EXPECT_EQ(view.End(), 1000u);
    EXPECT_GE(view.Size(), 6u * 16);
    EXPECT_LE(store.BytesHeld(), 3072u);
}

TEST(FrameStore, LowerBudgetDropsAtOnceAndClearKeepsNumbering)
{
    // 1 MiB holds all 20000 classic entries, so nothing is dropped before the budget is lowered.
    FrameStore store(1 << 20);
    for (std::uint64_t t = 0; t < 20000; ++t) store.Append(Classic(0x181, t), TraceKind::Received);
    EXPECT_EQ(store.Dropped(), 0u);
    const FrameStoreView before = store.Snapshot();

    // Lowering the budget drops the oldest entries right away, without waiting for another append.
    store.SetBudget(8 * 1024);
    EXPECT_EQ(store.Budget(), 8u * 1024);
    EXPECT_LE(store.BytesHeld(), 8u * 1024);
    EXPECT_GT(store.Dropped(), 0u);

    // Clear empties the store and resets Dropped, but numbering goes on from where it stopped.
    store.Clear();
    EXPECT_EQ(store.BytesHeld(), 0u);
    EXPECT_EQ(store.Dropped(), 0u) << "a trace started anew has dropped nothing yet";
    EXPECT_EQ(store.Snapshot().Size(), 0u);

    store.Append(Classic(0x181, 20000), TraceKind::Sent);
    const FrameStoreView after = store.Snapshot();
    // The first entry after Clear is numbered 20000, and Record is indexed by that number.
    EXPECT_EQ(after.First(), 20000u);
    EXPECT_EQ(after.Record(20000).timeStamp, 20000u);
    EXPECT_EQ(after.Record(20000).kind, TraceKind::Sent);

    // The snapshot taken before still reads its entries, although the store dropped them.
    EXPECT_EQ(before.Size(), 20000u);
    for (std::uint64_t n : {0ull, 12345ull, 19999ull}) EXPECT_EQ(before.Record(n).timeStamp, n);
}

TEST(FrameStore, ForEachVisitsTheRangeInOrderAcrossChunks)
{
    FrameStore store;
    // Two full chunks plus 100 entries, so the ranges below can cross chunk boundaries.
    const std::uint64_t total = FrameStore::kChunkRecords * 2 + 100;
    for (std::uint64_t t = 0; t < total; ++t) store.Append(Classic(0x181, t), TraceKind::Received);
    const FrameStoreView view = store.Snapshot();
    struct Range {
        std::uint64_t from, to, expectFirst, expectCount;
    };
    const std::uint64_t k = FrameStore::kChunkRecords;
    // Ranges are half open and cut to the entries held. An empty range or one starting at End
    // visits nothing; a range reaching past End stops at End, e.g. 2k to total+50 visits 100
    // entries.
    const Range ranges[] = {
        {0, total, 0, total}, {k - 3, k + 3, k - 3, 6}, {2 * k, total + 50, 2 * k, 100},
        {5, 5, 0, 0},         {total, total + 9, 0, 0}, {k, k + 1, k, 1},
    };
    for (const Range& r : ranges) {
        std::uint64_t expect = r.expectFirst;
        std::uint64_t count = 0;
        view.ForEach(r.from, r.to, [&](std::uint64_t n, const TraceRecord& record) {
            // Each visit must come with the next consecutive number, so no entry is skipped or
            // repeated across a chunk boundary.
            ASSERT_EQ(n, expect++);
            ASSERT_EQ(record.timeStamp, n);
            ++count;
        });
        EXPECT_EQ(count, r.expectCount) << r.from << ".." << r.to;
    }
}

// Two writers append (frames, FD frames and notices) while a reader takes snapshots and reads
// every entry of each; a small budget makes the store drop chunks all the while.
TEST(FrameStore, ReaderOfSnapshotsWhileWritersAppend)
{
    // 256 KiB fills quickly with 64-byte FD frames, so chunks are dropped while the reader works.
    FrameStore store(256 * 1024);
    std::atomic<bool> stop{false};
    auto write = [&](std::uint16_t id) {
        for (std::uint64_t t = 0; !stop.load(); ++t) {
            // Every eleventh step writes a notice, every other third step writes a 64-byte FD
            // frame as sent, and the rest write classic frames as received.
            if (t % 11 == 0) {
                store.AppendNotice(t, "notice from " + std::to_string(id), false);
            } else if (t % 3 == 0) {
                store.Append(Fd(id, false, 64), TraceKind::Sent);
            } else {
                // The first data byte is the id's low byte, so byte 7 is that byte plus 7.
                store.Append(Classic(id, t, static_cast<std::uint8_t>(id)), TraceKind::Received);
            }
        }
    };
    std::thread first(write, std::uint16_t{0x181});
    std::thread second(write, std::uint16_t{0x282});

    std::uint64_t lastEnd = 0;
    std::uint64_t read = 0;
    // Until the reader has read many entries and the writers have gone past the budget.
    for (int round = 0; round < 300 || read < 100000 || store.Dropped() == 0; ++round) {
        const FrameStoreView view = store.Snapshot();
        // End never goes back between snapshots.
        ASSERT_GE(view.End(), lastEnd);
        lastEnd = view.End();
        view.ForEach(view.First(), view.End(), [&](std::uint64_t n, const TraceRecord& record) {
            ++read;
            if (record.kind == TraceKind::Notice) {
                const std::string_view text = view.NoticeText(n);
                // 0x181 and 0x282 are 385 and 642 in decimal.
                ASSERT_TRUE(text == "notice from 385" || text == "notice from 642") << text;
                return;
            }
            const CanFrame frame = view.Frame(n);
            ASSERT_TRUE(frame.cobId == 0x181 || frame.cobId == 0x282);
            // Only FD frames are appended as sent, so sent entries must carry 64 bytes.
            if (record.kind == TraceKind::Sent) {
                ASSERT_EQ(FrameLength(frame), 64);
                ASSERT_EQ(FrameByte(frame, 63), 0xa0 + 63);
            } else {
                ASSERT_EQ(frame.data[7], static_cast<std::uint8_t>(frame.cobId + 7));
            }
        });
    }
    // The writers are stopped and joined before the final checks, so the counts no longer change.
    stop.store(true);
    first.join();
    second.join();
    EXPECT_GT(read, 0u);
    EXPECT_GT(store.Dropped(), 0u);
    EXPECT_LE(store.BytesHeld(), 256u * 1024);
}

}  // namespace
}  // namespace orvane
