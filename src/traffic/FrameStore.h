// Every frame of a port since it opened (received and sent, notices and errors in their place), or
// of a recording opened from a file, up to a memory budget: the trace.
//
// Each entry is a fixed 24-byte TraceRecord; the data of an FD frame longer than 8 bytes (all of
// it) and the text of a notice go to a side area of the record's chunk. Records live in chunks of up
// to kChunkRecords (fewer under a small budget: a chunk takes about an eighth of it); records and
// side blocks are allocated once and never move. When the chunks held pass the budget, the oldest
// chunk goes whole and its entries are counted as dropped (a notice text is kept up to 64 KiB). Entries are
// numbered from 0 in the order appended; a number is never reused, so a filter's result or a view's row keeps
// naming the same entry while the store grows and drops.
//
// Thread rule: Append, AppendNotice, SetBudget, Clear and Snapshot may be called from any thread,
// several at once (the CAN server's callback threads, senders, the window thread, workers); mutex_
// guards chunks_, the counters and the budget, held only for the copy of one entry or of the chunk
// list. A FrameStoreView is an immutable snapshot: its chunks are shared, so it stays readable
// without a lock on any thread while the store goes on (entries appended after the snapshot are
// not in it; chunks dropped after it stay alive until the view goes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "traffic/CanFrame.h"

namespace orvane {

// What an entry of the trace is.
enum class TraceKind : std::uint8_t { Received = 0, Sent = 1, Notice = 2, Error = 3 };

// One entry, 24 bytes. For a frame: the identifier (11 or 29 bits), DLC, format bits (kFrame*),
// remote flag and up to 8 data bytes inline; an FD frame's further bytes sit in the chunk's side
// area (sideOffset). For a notice or error: its text sits in the side area; id, dlc and data are 0.
struct TraceRecord {
    std::uint64_t timeStamp = 0;  // 100 ns ticks since 1601, as CanFrame
    std::uint32_t id = 0;
    std::uint8_t dlc = 0;
    std::uint8_t format = 0;  // kFrame* bits
    TraceKind kind = TraceKind::Received;
    std::uint8_t remote = 0;
    // Frames of at most 8 bytes: the data. Longer FD frames and notices: bytes 0..3 hold the
    // side-area offset and 4..7 the side length (host order).
    std::uint8_t data[8] = {};
};
static_assert(sizeof(TraceRecord) == 24);

class FrameStoreChunk;

// A consistent, immutable view of the entries [First(), End()).
class FrameStoreView {
public:
    FrameStoreView() = default;
    // Number of the oldest entry held and one past the newest.
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    std::uint64_t Size() const { return end_ - first_; }
    // Entries dropped (to the budget) before First().
    std::uint64_t Dropped() const { return dropped_; }

    // Entry number n, First() <= n < End().
    const TraceRecord& Record(std::uint64_t n) const;
    // Entry n as a frame (portName empty; kind from the record); Notice/Error entries give an
    // empty frame with their time.
    CanFrame Frame(std::uint64_t n) const;
    // The text of a Notice or Error entry; empty for a frame.
    std::string_view NoticeText(std::uint64_t n) const;

    // Calls visit(n, record) for n in [from, to) within the view, in order, chunk by chunk without a
    // lookup per entry (the filter's fast road).
    template <typename Visit>
    void ForEach(std::uint64_t from, std::uint64_t to, Visit&& visit) const;

private:
    friend class FrameStore;
    struct ChunkRef {
        std::shared_ptr<const FrameStoreChunk> chunk;
        std::uint64_t first = 0;  // number of the chunk's first entry
        std::uint64_t count = 0;  // entries of the chunk in this view
        const TraceRecord* records = nullptr;
    };
    std::size_t ChunkOf(std::uint64_t n) const;
    std::vector<ChunkRef> chunks_;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t dropped_ = 0;
};

class FrameStore {
public:
    static constexpr std::size_t kChunkRecords = 65536;
    static constexpr std::uint64_t kDefaultBudget = 256ULL * 1024 * 1024;

    explicit FrameStore(std::uint64_t budgetBytes = kDefaultBudget);
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // A frame received or sent (kind Received or Sent). A budget of 0 keeps nothing and counts
    // every entry as dropped.
    void Append(const CanFrame& frame, TraceKind kind);
    // A notice or error line's text (without time or mark), at time.
    void AppendNotice(std::uint64_t time, std::string_view text, bool isError);
    // A new budget; entries beyond it go at once (oldest first).
    void SetBudget(std::uint64_t budgetBytes);
    std::uint64_t Budget() const;
    // Starts the trace anew (a port opened again): every entry goes, not counted as dropped, and the
    // count of entries dropped to the budget starts again at 0; numbering goes on.
    void Clear();

    FrameStoreView Snapshot() const;
    // Entries appended so far (held or dropped) and dropped so far.
    std::uint64_t Appended() const;
    std::uint64_t Dropped() const;
    // Bytes the held chunks take (records and side areas), as counted against the budget.
    std::uint64_t BytesHeld() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// --- inline -----------------------------------------------------------------

template <typename Visit>
void FrameStoreView::ForEach(std::uint64_t from, std::uint64_t to, Visit&& visit) const
{
    if (from < first_) from = first_;
    if (to > end_) to = end_;
    if (from >= to) return;
    for (std::size_t c = ChunkOf(from); c < chunks_.size() && from < to; ++c) {
        const ChunkRef& ref = chunks_[c];
        const std::uint64_t stop = std::min(to, ref.first + ref.count);
        for (std::uint64_t n = from; n < stop; ++n) visit(n, ref.records[n - ref.first]);
        from = stop;
    }
}

}  // namespace orvane
