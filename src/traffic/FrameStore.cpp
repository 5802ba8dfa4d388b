#include "traffic/FrameStore.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace orvane {

namespace {

constexpr std::uint64_t kRecordBytes = sizeof(TraceRecord);
// A chunk's share of the budget: the budget holds about this many chunks when it is small.
constexpr std::uint64_t kChunksPerBudget = 8;
// Side blocks of a chunk; a chunk whose blocks are all used is full.
constexpr std::size_t kSideBlocks = 64;
constexpr std::size_t kMinSideBlockBytes = 256;
constexpr std::size_t kMaxSideBlockBytes = 256 * 1024;
// Longest notice text kept; a longer one is cut.
constexpr std::size_t kMaxNoticeBytes = 64 * 1024;
// Side offsets: block index in the top byte, offset within the block below.
constexpr unsigned kBlockShift = 24;
constexpr std::uint32_t kOffsetMask = (1u << kBlockShift) - 1;

std::size_t ChunkRecordsFor(std::uint64_t budget)
{
    const std::uint64_t records = budget / (kRecordBytes * kChunksPerBudget);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(records, 1, FrameStore::kChunkRecords));
}

void PutSideRef(TraceRecord& record, std::uint32_t offset, std::uint32_t length)
{
    std::memcpy(record.data, &offset, 4);
    std::memcpy(record.data + 4, &length, 4);
}

void GetSideRef(const TraceRecord& record, std::uint32_t& offset, std::uint32_t& length)
{
    std::memcpy(&offset, record.data, 4);
    std::memcpy(&length, record.data + 4, 4);
}

// Whether the record's bytes (FD data or notice text) sit in the side area.
bool UsesSide(const TraceRecord& record)
{
    if (record.kind == TraceKind::Notice || record.kind == TraceKind::Error) return true;
    return (record.format & kFrameFd) != 0 && record.remote == 0 && FdDlcToLength(record.dlc) > 8;
}

}  // namespace

// A run of entries with their side area. Records and side blocks are allocated once and never move;
// entries are only ever added behind the ones a snapshot may read.
// Thread rule: written only under the store's mutex; a view reads the entries it counted (written
// before its snapshot was taken under that mutex) without a lock.
class FrameStoreChunk {
public:
    FrameStoreChunk(std::size_t capacity, std::size_t sideBlockBytes)
        : records_(std::allocator<TraceRecord>().allocate(capacity)),
          capacity_(capacity),
          sideBlockBytes_(sideBlockBytes)
    {
    }
    ~FrameStoreChunk() { std::allocator<TraceRecord>().deallocate(records_, capacity_); }
    FrameStoreChunk(const FrameStoreChunk&) = delete;
    FrameStoreChunk& operator=(const FrameStoreChunk&) = delete;

    const TraceRecord* Records() const { return records_; }
    std::size_t Count() const { return count_; }
    bool Full() const { return count_ == capacity_; }
    std::uint64_t Bytes() const { return capacity_ * kRecordBytes + sideBytes_; }

    // Whether side bytes of this length fit without a new block; else how big the new block is.
    bool SideFits(std::size_t length) const { return blocksUsed_ > 0 && blockUsed_ + length <= blockSize_; }
    std::size_t NewBlockBytes(std::size_t length) const { return std::max(sideBlockBytes_, length); }
    bool CanAddBlock() const { return blocksUsed_ < kSideBlocks; }

    void Add(const TraceRecord& record) { std::construct_at(records_ + count_++, record); }

    // Adds the record with its side bytes (room checked by the caller).
    void AddWithSide(TraceRecord record, const std::uint8_t* bytes, std::size_t length)
    {
        if (length > 0 && !SideFits(length)) OpenBlock(NewBlockBytes(length));
        std::uint32_t offset = 0;
        if (length > 0) {
            const std::size_t block = blocksUsed_ - 1;
            std::memcpy(blocks_[block].get() + blockUsed_, bytes, length);
            offset =
                static_cast<std::uint32_t>(block << kBlockShift) | static_cast<std::uint32_t>(blockUsed_);
            blockUsed_ += length;
        }
        PutSideRef(record, offset, static_cast<std::uint32_t>(length));
        Add(record);
    }

    const std::uint8_t* Side(std::uint32_t offset) const
    {
        return blocks_[offset >> kBlockShift].get() + (offset & kOffsetMask);
    }

private:
    void OpenBlock(std::size_t bytes)
    {
        blocks_[blocksUsed_++] = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        blockSize_ = bytes;
        blockUsed_ = 0;
        sideBytes_ += bytes;
    }

    TraceRecord* const records_;
    const std::size_t capacity_;
    const std::size_t sideBlockBytes_;
    std::size_t count_ = 0;
    std::unique_ptr<std::uint8_t[]> blocks_[kSideBlocks];
    std::size_t blocksUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::size_t blockUsed_ = 0;
    std::uint64_t sideBytes_ = 0;
};

// Thread rule: every member is guarded by mutex_.
class FrameStore::Impl {
public:
    explicit Impl(std::uint64_t budget) : budget_(budget) {}

    struct Held {
        std::shared_ptr<FrameStoreChunk> chunk;
        std::uint64_t first = 0;
    };

    // Places one entry, its side bytes (length 0: none) copied into the chunk.
    void Place(const TraceRecord& record, const std::uint8_t* side, std::size_t length, bool usesSide)
    {
        std::lock_guard lock(mutex_);
        ++appended_;
        if (budget_ == 0) {
            ++dropped_;
            return;
        }
        FrameStoreChunk* chunk = OpenChunkFor(length);
        if (usesSide) {
            if (length > 0 && !chunk->SideFits(length)) {
                const std::uint64_t blockBytes = chunk->NewBlockBytes(length);
                bytesHeld_ += blockBytes;
                DropOldestFor(0, chunk);
            }
            chunk->AddWithSide(record, side, length);
        } else {
            chunk->Add(record);
        }
        // The new entry alone may pass a tiny budget: then it goes too.
        DropOldestFor(0, nullptr);
    }

    void SetBudget(std::uint64_t budget)
    {
        std::lock_guard lock(mutex_);
        budget_ = budget;
        DropOldestFor(0, nullptr);
    }

    std::uint64_t Budget() const
    {
        std::lock_guard lock(mutex_);
        return budget_;
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        chunks_.clear();
        bytesHeld_ = 0;
        dropped_ = 0;
    }

    FrameStoreView Snapshot() const
    {
        FrameStoreView view;
        std::lock_guard lock(mutex_);
        view.chunks_.reserve(chunks_.size());
        for (const Held& held : chunks_) {
            FrameStoreView::ChunkRef ref;
            ref.chunk = held.chunk;
            ref.first = held.first;
            ref.count = held.chunk->Count();
            ref.records = held.chunk->Records();
            view.chunks_.push_back(std::move(ref));
        }
        view.end_ = appended_;
        view.first_ = chunks_.empty() ? appended_ : chunks_.front().first;
        view.dropped_ = dropped_;
        return view;
    }

    std::uint64_t Appended() const
    {
        std::lock_guard lock(mutex_);
        return appended_;
    }
    std::uint64_t Dropped() const
    {
        std::lock_guard lock(mutex_);
        return dropped_;
    }
    std::uint64_t BytesHeld() const
    {
        std::lock_guard lock(mutex_);
        return bytesHeld_;
    }

private:
    // The chunk the next entry goes to (appended_ already counts it), opening one when the last is
    // full or its side area cannot take length bytes more.
    FrameStoreChunk* OpenChunkFor(std::size_t length)
    {
        if (!chunks_.empty()) {
            FrameStoreChunk* last = chunks_.back().chunk.get();
            const bool sideOk = length == 0 || last->SideFits(length) || last->CanAddBlock();
            if (!last->Full() && sideOk) return last;
        }
        const std::size_t capacity = ChunkRecordsFor(budget_);
        const std::size_t sideBlock =
            std::clamp<std::size_t>(capacity * 4, kMinSideBlockBytes, kMaxSideBlockBytes);
        auto chunk = std::make_shared<FrameStoreChunk>(capacity, sideBlock);
        DropOldestFor(chunk->Bytes(), nullptr);
        bytesHeld_ += chunk->Bytes();
        chunks_.push_back({chunk, appended_ - 1});
        return chunk.get();
    }

    // Drops the oldest chunks while the held bytes plus extra pass the budget, keeping keep.
    void DropOldestFor(std::uint64_t extra, const FrameStoreChunk* keep)
    {
        while (!chunks_.empty() && bytesHeld_ + extra > budget_ && chunks_.front().chunk.get() != keep)
            DropFront();
    }

    void DropFront()
    {
        const Held& front = chunks_.front();
        dropped_ += front.chunk->Count();
        bytesHeld_ -= front.chunk->Bytes();
        chunks_.pop_front();
    }

    mutable std::mutex mutex_;
    std::deque<Held> chunks_;
    std::uint64_t budget_;
    std::uint64_t appended_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t bytesHeld_ = 0;
};

// --- FrameStoreView ---------------------------------------------------------

std::size_t FrameStoreView::ChunkOf(std::uint64_t n) const
{
    auto after = std::upper_bound(chunks_.begin(), chunks_.end(), n,
                                  [](std::uint64_t value, const ChunkRef& ref) { return value < ref.first; });
    return after == chunks_.begin() ? 0 : static_cast<std::size_t>(after - chunks_.begin() - 1);
}

const TraceRecord& FrameStoreView::Record(std::uint64_t n) const
{
    const ChunkRef& ref = chunks_[ChunkOf(n)];
    return ref.records[n - ref.first];
}

CanFrame FrameStoreView::Frame(std::uint64_t n) const
{
    const TraceRecord& record = Record(n);
    CanFrame frame;
    frame.timeStamp = record.timeStamp;
    if (record.kind == TraceKind::Notice || record.kind == TraceKind::Error) return frame;
    frame.format = record.format;
    if ((record.format & kFrameExtended) != 0) {
        frame.extendedId = record.id;
    } else {
        frame.cobId = static_cast<std::uint16_t>(record.id);
    }
    frame.rtr = record.remote;
    frame.dlc = record.dlc;
    if (!UsesSide(record)) {
        std::memcpy(frame.data.data(), record.data, 8);
        return frame;
    }
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    GetSideRef(record, offset, length);
    const std::uint8_t* bytes = chunks_[ChunkOf(n)].chunk->Side(offset);
    std::memcpy(frame.data.data(), bytes, 8);
    std::memcpy(frame.fdData.data(), bytes + 8, std::min<std::size_t>(length, kMaxFdBytes) - 8);
    return frame;
}

std::string_view FrameStoreView::NoticeText(std::uint64_t n) const
{
    const TraceRecord& record = Record(n);
    if (record.kind != TraceKind::Notice && record.kind != TraceKind::Error) return {};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    GetSideRef(record, offset, length);
    if (length == 0) return {};
    const std::uint8_t* bytes = chunks_[ChunkOf(n)].chunk->Side(offset);
    return {reinterpret_cast<const char*>(bytes), length};
}

// --- FrameStore -------------------------------------------------------------

FrameStore::FrameStore(std::uint64_t budgetBytes) : impl_(std::make_unique<Impl>(budgetBytes)) {}

FrameStore::~FrameStore() = default;

void FrameStore::Append(const CanFrame& frame, TraceKind kind)
{
    TraceRecord record;
    record.timeStamp = frame.timeStamp;
    record.id = FrameIdentifier(frame);
    record.dlc = frame.dlc;
    record.format = frame.format;
    record.kind = kind;
    record.remote = frame.rtr != 0 ? 1 : 0;
    if (!UsesSide(record)) {
        std::memcpy(record.data, frame.data.data(), 8);
        impl_->Place(record, nullptr, 0, false);
        return;
    }
    std::uint8_t bytes[kMaxFdBytes];
    const int length = FrameLength(frame);
    for (int i = 0; i < length; ++i) bytes[i] = FrameByte(frame, i);
    impl_->Place(record, bytes, static_cast<std::size_t>(length), true);
}

void FrameStore::AppendNotice(std::uint64_t time, std::string_view text, bool isError)
{
    TraceRecord record;
    record.timeStamp = time;
    record.kind = isError ? TraceKind::Error : TraceKind::Notice;
    const std::size_t length = std::min(text.size(), kMaxNoticeBytes);
    impl_->Place(record, reinterpret_cast<const std::uint8_t*>(text.data()), length, true);
}

void FrameStore::SetBudget(std::uint64_t budgetBytes)
{
    impl_->SetBudget(budgetBytes);
}
std::uint64_t FrameStore::Budget() const
{
    return impl_->Budget();
}
void FrameStore::Clear()
{
    impl_->Clear();
}
FrameStoreView FrameStore::Snapshot() const
{
    return impl_->Snapshot();
}
std::uint64_t FrameStore::Appended() const
{
    return impl_->Appended();
}
std::uint64_t FrameStore::Dropped() const
{
    return impl_->Dropped();
}
std::uint64_t FrameStore::BytesHeld() const
{
    return impl_->BytesHeld();
}

}  // namespace orvane
