/*
 * Runs the server side of expedited, segmented and block SDO transfers for one node over an
 * SdoDictionary, one transfer at a time. Handle takes each request frame, and Dispatch picks a
 * handler by the running state and the command specifier. The handlers answer with frames, and a
 * completed download also names the written entry. The transfer's state lives in members that
 * Begin sets and End clears, so any new initiate, abort or time-out drops what came before. The
 * SdoServerFaults settings bend the answers (extra bytes, a huge announced length, wrong toggles,
 * a wrong CRC, a half-sent block) to try a client.
 */
#include "sim/SdoServer.h"

#include <algorithm>

#include "protocol/FunctionCodes.h"
#include "protocol/SdoBlockCrc.h"
#include "protocol/SdoProtocol.h"
#include "protocol/SdoTransferFrames.h"

namespace orvane::sim {

namespace {

// Client command specifiers (bits 7-5 of the command byte).
constexpr int kCcsDownloadSegment = 0;
constexpr int kCcsDownload = 1;
constexpr int kCcsUpload = 2;
constexpr int kCcsUploadSegment = 3;
constexpr int kCcsAbort = 4;
constexpr int kCcsBlockUpload = 5;
constexpr int kCcsBlockDownload = 6;

// Block sub-commands (bits 1-0).
constexpr int kBlockInitiate = 0;
constexpr int kBlockEnd = 1;
constexpr int kBlockAck = 2;
constexpr int kBlockStart = 3;

// Bytes sent on top of the announced length by the "more than announced" fault.
constexpr std::size_t kOverrun = 7;
constexpr std::uint8_t kOverrunByte = 0xEE;

// An answer that wrote nothing; only a completed download fills in the written entry.
SdoServerAnswer Reply(std::vector<SimFrame> frames)
{
    return {std::move(frames), std::nullopt};
}
SdoServerAnswer Reply(const SimFrame& frame)
{
    return Reply(std::vector<SimFrame>{frame});
}

// For example, 0x40 gives 2 (upload) and 0x23 gives 1 (download).
int Ccs(std::uint8_t command)
{
    return command >> 5;
}

// Whether the command opens a new transfer: downloads and uploads always do, a block upload only
// with sub-command 0, and a block download only with bit 0 clear, since bit 0 set is its end.
bool IsInitiate(std::uint8_t command)
{
    switch (Ccs(command)) {
        case kCcsDownload:
        case kCcsUpload:
            return true;
        case kCcsBlockUpload:
            return SdoBlockSubCommand(command) == kBlockInitiate;
        case kCcsBlockDownload:
            return (command & 0x01) == 0;
        default:
            return false;
    }
}

// Index bytes come lowest first: 0x17, 0x10 gives 0x1017.
std::uint16_t IndexOf(const std::array<std::uint8_t, 8>& d)
{
    return static_cast<std::uint16_t>(d[kSdoIndexLow] | d[kSdoIndexHigh] << 8);
}

// Rounds up to whole segments, never below one: with 7-byte segments, 10 gives 14 and 0 gives 7.
std::size_t RoundUpToSegments(std::size_t bytes)
{
    return std::max<std::size_t>(kSdoSegmentData,
                                 (bytes + kSdoSegmentData - 1) / kSdoSegmentData * kSdoSegmentData);
}

}  // namespace

SdoServer::SdoServer(int nodeId, SdoDictionary& dictionary, SdoServerSettings settings)
    : nodeId_(nodeId), dictionary_(dictionary), settings_(settings)
{
}

SdoServerAnswer SdoServer::Handle(const SimFrame& request, SimTime now)
{
    // A remote frame is no request: it gets no answer and leaves the deadline as it was.
    if (request.rtr) return {};
    // Only the bytes the frame carries count; the rest reads as zero.
    Bytes d{};
    const int length = request.dlc > 8 ? 8 : request.dlc;
    for (int i = 0; i < length; ++i) d[i] = request.data[i];
    // A request shorter than a full SDO frame drops any transfer and aborts, naming the index and
    // sub-index bytes it did carry (zero beyond them).
    if (length < kSdoFrameLength) {
        End();
        return Abort(IndexOf(d), d[kSdoSubIndex], SdoAbortCode::kGeneralError);
    }
    SdoServerAnswer answer = Dispatch(d);
    deadline_.reset();
    // The time-out restarts with each request while a transfer waits for the client. A stalled
    // transfer gets none, so it stays silent until the client aborts or starts anew.
    if (state_ != State::kIdle && state_ != State::kStalled) deadline_ = now + settings_.timeout;
    return answer;
}

SdoServerAnswer SdoServer::Dispatch(const Bytes& d)
{
    const std::uint8_t command = d[kSdoCommand];
    // During block download segments, byte 0 is a sequence number, and a last segment has bit 7
    // set, so its specifier reads 4. There only the abort command byte itself ends the transfer.
    // An abort is never answered.
    if (command == kSdoAbort || (Ccs(command) == kCcsAbort && state_ != State::kBlockDownloadSegments)) {
        End();
        return {};
    }
    // No initiate is recognised while block segments arrive; every frame is taken as a segment.
    if (state_ == State::kBlockDownloadSegments) return BlockDownloadSegment(d);
    if (!IsInitiate(command)) return Continue(d);
    // A new initiate drops any transfer in progress.
    End();
    switch (Ccs(command)) {
        case kCcsDownload:
            return Download(d);
        case kCcsUpload:
            return Upload(IndexOf(d), d[kSdoSubIndex]);
        case kCcsBlockUpload:
            return BlockUpload(d);
        default:
            // Only a block download initiate reaches here.
            return BlockDownload(d);
    }
}

SdoServerAnswer SdoServer::Continue(const Bytes& d)
{
    const std::uint8_t command = d[kSdoCommand];
    const int ccs = Ccs(command);
    // Each state takes one kind of frame; anything else aborts the transfer in progress.
    switch (state_) {
        case State::kUploadSegments:
            if (ccs == kCcsUploadSegment) return UploadSegment(command);
            break;
        case State::kDownloadSegments:
            if (ccs == kCcsDownloadSegment) return DownloadSegment(d);
            break;
        case State::kBlockUploadStart:
            if (ccs == kCcsBlockUpload && SdoBlockSubCommand(command) == kBlockStart)
                return Reply(SendBlock());
            break;
        case State::kBlockUploadAck:
            if (ccs == kCcsBlockUpload && SdoBlockSubCommand(command) == kBlockAck) return BlockUploadAck(d);
            break;
        case State::kBlockUploadEnd:
            // The client's confirmation of the block upload end closes the transfer without an
            // answer.
            if (ccs == kCcsBlockUpload && SdoBlockSubCommand(command) == kBlockEnd) {
                End();
                return {};
            }
            break;
        case State::kBlockDownloadEnd:
            if (ccs == kCcsBlockDownload) return BlockDownloadEnd(d);
            break;
        case State::kStalled:
            // A stalled transfer ignores everything except aborts and new initiates.
            return {};
        case State::kIdle:
            // With no transfer running, the abort names the index and sub-index from the frame
            // itself.
            return Abort(IndexOf(d), d[kSdoSubIndex], SdoAbortCode::kUnknownCommand);
        case State::kBlockDownloadSegments:
            break;
    }
    return Abort(SdoAbortCode::kUnknownCommand);
}

// --- Upload ---------------------------------------------------------------------------------

SdoServerAnswer SdoServer::Upload(std::uint16_t index, std::uint8_t sub)
{
    std::vector<std::uint8_t> bytes;
    // The whole value is read up front, and later segments are cut from this copy.
    const SdoAbortCode abort = dictionary_.Read(index, sub, bytes);
    if (abort != SdoAbortCode::kNone) return Abort(index, sub, abort);
    index_ = index;
    sub_ = sub;
    return StartUpload(std::move(bytes));
}

SdoServerAnswer SdoServer::StartUpload(std::vector<std::uint8_t> bytes)
{
    const std::size_t size = bytes.size();
    // Values of 1 to 4 bytes go expedited with their size indicated; 0 bytes or more than 4 go
    // segmented.
    if (size >= 1 && size <= 4) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
        // The n bits 3-2 count the unused bytes: a 2-byte value gives (4 - 2) << 2 = 0x08.
        const auto command = static_cast<std::uint8_t>(kSdoUploadAnswer | kSdoExpeditedBit |
                                                       kSdoSizeIndicatedBit | ((4 - size) << 2));
        const std::uint16_t index = index_;
        const std::uint8_t sub = sub_;
        End();
        return Reply(Frame(command, index, sub, value));
    }
    Begin(State::kUploadSegments, index_, sub_);
    data_ = std::move(bytes);
    // realSize_ keeps the true length for the announcement, even when moreThanAnnounced appends
    // bytes.
    realSize_ = size;
    // With moreThanAnnounced, a 10-byte value is announced as 10 but sent as 17 bytes in 3
    // segments.
    if (settings_.faults.moreThanAnnounced) data_.insert(data_.end(), kOverrun, kOverrunByte);
    const auto command = static_cast<std::uint8_t>(kSdoUploadAnswer | kSdoSizeIndicatedBit);
    return Reply(Frame(command, index_, sub_, Announced()));
}

SdoServerAnswer SdoServer::UploadSegment(std::uint8_t command)
{
    // The client's toggle must match the expected one, which starts at 0 and flips with each
    // segment.
    if (SdoSegmentToggle(command) != toggle_) return Abort(SdoAbortCode::kToggleBit);
    // An empty value still gets one segment, holding no data and marked last.
    const std::size_t count = std::min<std::size_t>(kSdoSegmentData, data_.size() - position_);
    const bool last = position_ + count == data_.size();
    // With brokenToggle, every segment after the first carries the opposite bit (0, 0, 1, 0 ...
    // instead of 0, 1, 0, 1). The check on the client's toggle still follows the normal order.
    const bool toggle = toggle_ != (settings_.faults.brokenToggle && segments_ > 0);
    SimFrame segment = Frame(SdoUploadSegmentCommand(toggle, static_cast<int>(count), last), 0, 0, 0);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), count, segment.data.begin() + 1);
    position_ += count;
    toggle_ = !toggle_;
    ++segments_;
    if (last) End();
    return Reply(segment);
}

std::uint32_t SdoServer::Announced() const
{
    // With announceFourGiB the huge announcement stands, whatever the real size.
    if (settings_.faults.announceFourGiB) return static_cast<std::uint32_t>(kSdoMaxAnnouncedLength);
    return static_cast<std::uint32_t>(realSize_);
}

// --- Download -------------------------------------------------------------------------------

SdoServerAnswer SdoServer::Download(const Bytes& d)
{
    const std::uint16_t index = IndexOf(d);
    const std::uint8_t sub = d[kSdoSubIndex];
    const std::uint8_t command = d[kSdoCommand];
    // The entry's limit is asked before any data arrives, so a refused entry aborts at the
    // initiate.
    const SdoWriteLimit limit = dictionary_.WriteLimit(index, sub);
    if (limit.abort != SdoAbortCode::kNone) return Abort(index, sub, limit.abort);
    if ((command & kSdoExpeditedBit) != 0) return ExpeditedDownload(d, limit);
    Begin(State::kDownloadSegments, index, sub);
    limit_ = limit;
    // Without an indicated size, the segments are checked only against the entry's limit.
    if ((command & kSdoSizeIndicatedBit) != 0) {
        announced_ = SdoAnnouncedLength(std::span<const std::uint8_t, 8>(d));
        // The announced length must already be a whole value that fits: for a fixed 4-byte entry,
        // an announcement of 5 aborts here.
        if (const SdoAbortCode abort = CheckLength(*announced_, true); abort != SdoAbortCode::kNone)
            return Abort(abort);
        data_.reserve(*announced_);
    }
    return Reply(Frame(kSdoDownloadConfirm, index, sub, 0));
}

SdoServerAnswer SdoServer::ExpeditedDownload(const Bytes& d, const SdoWriteLimit& limit)
{
    const std::uint16_t index = IndexOf(d);
    const std::uint8_t sub = d[kSdoSubIndex];
    const std::uint8_t command = d[kSdoCommand];
    std::size_t count = 0;
    if ((command & kSdoSizeIndicatedBit) != 0) {
        // The n bits count unused bytes: n = 1 gives 3 bytes.
        count = static_cast<std::size_t>(4 - ((command >> 2) & 3));
    } else {
        // Without an indicated size, a fixed entry is taken at its full size and a variable one at
        // up to 4 bytes; a fixed 8-byte entry thus gives 8, which fails the next check.
        count = limit.variable ? std::min<std::size_t>(4, limit.size) : limit.size;
    }
    const bool fits = limit.variable ? count <= limit.size : count == limit.size;
    // A fixed entry needs exactly its size and a variable one at most its limit. Neither can bring
    // more than the four value bytes of the frame.
    if (!fits || count > 4)
        return Abort(index, sub,
                     limit.variable ? SdoAbortCode::kLengthTooHigh : SdoAbortCode::kLengthMismatch);
    const SdoAbortCode abort = dictionary_.Write(index, sub, std::span(d).subspan(kSdoValue, count));
    if (abort != SdoAbortCode::kNone) return Abort(index, sub, abort);
    // The written entry goes back with the confirmation, so the node can react to it.
    return {{Frame(kSdoDownloadConfirm, index, sub, 0)}, SdoWritten{index, sub}};
}

SdoAbortCode SdoServer::CheckLength(std::size_t count, bool complete) const
{
    // complete says the count is the whole value, so it must equal the announced length and a
    // fixed size. Before that, the count may only not exceed them.
    if (announced_ && (count > *announced_ || (complete && count != *announced_)))
        return SdoAbortCode::kLengthMismatch;
    if (limit_.variable) return count > limit_.size ? SdoAbortCode::kLengthTooHigh : SdoAbortCode::kNone;
    // For a fixed 4-byte entry, 7 bytes so far give kLengthTooHigh, and a complete 3 gives
    // kLengthMismatch.
    if (count > limit_.size) return complete ? SdoAbortCode::kLengthMismatch : SdoAbortCode::kLengthTooHigh;
    if (complete && count != limit_.size) return SdoAbortCode::kLengthMismatch;
    return SdoAbortCode::kNone;
}

SdoServerAnswer SdoServer::DownloadSegment(const Bytes& d)
{
    const std::uint8_t command = d[kSdoCommand];
    if (SdoSegmentToggle(command) != toggle_) return Abort(SdoAbortCode::kToggleBit);
    const auto count = static_cast<std::size_t>(SdoSegmentCount(command));
    const bool last = SdoSegmentIsLast(command);
    // Checked before appending: the bytes so far plus this segment, taken as the whole value when
    // this is the last segment.
    if (const SdoAbortCode abort = CheckLength(data_.size() + count, last); abort != SdoAbortCode::kNone)
        return Abort(abort);
    data_.insert(data_.end(), d.begin() + 1, d.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    // brokenToggle flips the answered bit from the second segment on, as in uploads.
    const bool toggle = toggle_ != (settings_.faults.brokenToggle && segments_ > 0);
    toggle_ = !toggle_;
    ++segments_;
    if (!last) return Reply(Frame(SdoDownloadSegmentAnswer(toggle), 0, 0, 0));
    return Finish(SdoDownloadSegmentAnswer(toggle));
}

// Writes what a download brought: the answer command (its other bytes zero), or the abort.
SdoServerAnswer SdoServer::Finish(std::uint8_t command)
{
    // The whole value is written at once, after the last segment; a refusal aborts and the entry
    // keeps its value.
    const SdoAbortCode abort = dictionary_.Write(index_, sub_, data_);
    if (abort != SdoAbortCode::kNone) return Abort(abort);
    SdoServerAnswer answer{{Frame(command, 0, 0, 0)}, SdoWritten{index_, sub_}};
    End();
    return answer;
}

// --- Block upload ---------------------------------------------------------------------------

SdoServerAnswer SdoServer::BlockUpload(const Bytes& d)
{
    const std::uint16_t index = IndexOf(d);
    const std::uint8_t sub = d[kSdoSubIndex];
    // Bytes 4 and 5 of the initiate carry the client's block size and its protocol switch
    // threshold.
    const int blockSize = d[4];
    const int switchThreshold = d[5];
    if (blockSize < 1 || blockSize > kSdoMaxBlockSize)
        return Abort(index, sub, SdoAbortCode::kInvalidBlockSize);
    std::vector<std::uint8_t> bytes;
    const SdoAbortCode abort = dictionary_.Read(index, sub, bytes);
    if (abort != SdoAbortCode::kNone) return Abort(index, sub, abort);
    index_ = index;
    sub_ = sub;
    // A value no longer than a non-zero threshold goes as a normal upload: with threshold 4, a
    // 3-byte value is answered expedited.
    if (switchThreshold > 0 && bytes.size() <= static_cast<std::size_t>(switchThreshold))
        return StartUpload(std::move(bytes));
    Begin(State::kBlockUploadStart, index, sub);
    // A CRC is computed only when the client asked for one; the answer always claims CRC support
    // and an indicated size.
    clientCrc_ = (d[kSdoCommand] & kSdoBlockCrcBit) != 0;
    blockSize_ = blockSize;
    firstBlock_ = true;
    data_ = std::move(bytes);
    realSize_ = data_.size();
    if (settings_.faults.moreThanAnnounced) data_.insert(data_.end(), kOverrun, kOverrunByte);
    const auto command =
        static_cast<std::uint8_t>(kSdoServerBlockUploadInitiate | kSdoBlockCrcBit | kSdoBlockSizeBit);
    return Reply(Frame(command, index, sub, Announced()));
}

// The segments of one block from position_, at most blockSize_ of them.
std::vector<SimFrame> SdoServer::SendBlock()
{
    std::vector<SimFrame> frames;
    std::size_t at = position_;
    int sequence = 0;
    bool last = false;
    // Sequence numbers start at 1 in each block. A block ends at the block size or with the
    // segment holding the last byte.
    while (sequence < blockSize_ && !last) {
        ++sequence;
        const std::size_t count = std::min<std::size_t>(kSdoSegmentData, data_.size() - at);
        last = at + count == data_.size();
        SimFrame segment = Frame(0, 0, 0, 0);
        segment.data[0] = SdoBlockSegmentCommand(sequence, last);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at), count, segment.data.begin() + 1);
        frames.push_back(segment);
        at += count;
    }
    blockSent_ = sequence;
    blockHasLast_ = last;
    state_ = State::kBlockUploadAck;
    // stopMidBlock sends only the first half of the first block, rounded down (10 of 20, none of
    // 1), and leaves the server stalled with no time-out.
    if (settings_.faults.stopMidBlock && firstBlock_) {
        frames.resize(frames.size() / 2);
        state_ = State::kStalled;
    }
    return frames;
}

SdoServerAnswer SdoServer::BlockUploadAck(const Bytes& d)
{
    // Byte 1 is the last sequence the client received in order, and byte 2 is the block size it
    // wants next.
    const int acknowledged = d[1];
    const int nextSize = d[2];
    if (acknowledged > blockSent_) return Abort(SdoAbortCode::kInvalidSequence);
    if (nextSize < 1 || nextSize > kSdoMaxBlockSize) return Abort(SdoAbortCode::kInvalidBlockSize);
    firstBlock_ = false;
    // The end frame goes out only once the whole last block has arrived; otherwise the data
    // resumes after the acknowledged segments.
    if (blockHasLast_ && acknowledged == blockSent_) {
        // Bytes in the last segment: 10 bytes give (9 % 7) + 1 = 3, so the end frame tells 4
        // unused. No bytes give 0, and so 7 unused.
        const std::size_t inLast = data_.empty() ? 0 : (data_.size() - 1) % kSdoSegmentData + 1;
        // The CRC covers every byte sent, overrun bytes included, and goes low byte first in bytes
        // 1 and 2.
        std::uint16_t crc = clientCrc_ ? SdoBlockCrc(data_) : 0;
        if (settings_.faults.wrongCrc) crc = static_cast<std::uint16_t>(crc ^ 0xA5A5);
        SimFrame end =
            Frame(SdoBlockEndCommand(kSdoServerBlockUploadEnd, static_cast<int>(kSdoSegmentData - inLast)), 0,
                  0, 0);
        end.data[1] = static_cast<std::uint8_t>(crc & 0xFF);
        end.data[2] = static_cast<std::uint8_t>(crc >> 8);
        state_ = State::kBlockUploadEnd;
        return Reply(end);
    }
    // Resending starts after the acknowledged segments: with 5 sent and 3 acknowledged, position_
    // moves 21 bytes and segment 4's data goes out again as sequence 1.
    position_ = std::min(data_.size(), position_ + static_cast<std::size_t>(acknowledged) * kSdoSegmentData);
    blockSize_ = nextSize;
    return Reply(SendBlock());
}

// --- Block download -------------------------------------------------------------------------

SdoServerAnswer SdoServer::BlockDownload(const Bytes& d)
{
    const std::uint16_t index = IndexOf(d);
    const std::uint8_t sub = d[kSdoSubIndex];
    const std::uint8_t command = d[kSdoCommand];
    const SdoWriteLimit limit = dictionary_.WriteLimit(index, sub);
    if (limit.abort != SdoAbortCode::kNone) return Abort(index, sub, limit.abort);
    Begin(State::kBlockDownloadSegments, index, sub);
    limit_ = limit;
    clientCrc_ = (command & kSdoBlockCrcBit) != 0;
    if ((command & kSdoBlockSizeBit) != 0) {
        announced_ = SdoAnnouncedLength(std::span<const std::uint8_t, 8>(d));
        if (const SdoAbortCode abort = CheckLength(*announced_, true); abort != SdoAbortCode::kNone)
            return Abort(abort);
        // Room for whole segments, as the last one may carry padding.
        data_.reserve(RoundUpToSegments(*announced_));
    }
    // The server's block size comes from the settings and is kept within 1..kSdoMaxBlockSize, so 0
    // gives 1.
    blockSize_ = std::clamp(settings_.blockSize, 1, kSdoMaxBlockSize);
    lastSequence_ = 0;
    SimFrame answer =
        Frame(static_cast<std::uint8_t>(kSdoServerBlockDownloadInitiate | kSdoBlockCrcBit), index, sub, 0);
    answer.data[4] = static_cast<std::uint8_t>(blockSize_);
    return Reply(answer);
}

SdoServerAnswer SdoServer::BlockDownloadSegment(const Bytes& d)
{
    const int sequence = d[0] & kSdoBlockSequenceMask;
    const bool last = (d[0] & kSdoBlockLastSegment) != 0;
    // Only the next sequence number within the block is taken. A repeated or skipped one is
    // dropped, but it may still end the block.
    const bool inOrder = sequence == lastSequence_ + 1 && sequence <= blockSize_;
    if (inOrder) {
        // Every segment but the last is all data; the last may end in bytes that are none.
        const std::size_t whole = announced_ ? *announced_ : limit_.size;
        const std::size_t most = last ? RoundUpToSegments(whole) : whole;
        // With 10 announced, a first segment makes 7 <= 10. A second that is last makes 14 <= 14
        // and passes; one that is not last makes 14 > 10 and aborts.
        if (data_.size() + kSdoSegmentData > most) return Abort(SdoAbortCode::kLengthTooHigh);
        // All seven bytes are kept; the end frame later says how many of the last are padding.
        data_.insert(data_.end(), d.begin() + 1, d.end());
        lastSequence_ = sequence;
    }
    // The client hears back only at the end of a block: after its last segment or the one numbered
    // with the block size.
    const bool endsBlock = last || sequence == blockSize_;
    if (!endsBlock) return {};
    SimFrame ack = Frame(kSdoServerBlockDownloadAck, 0, 0, 0);
    // The acknowledgement names the last in-order sequence, so the client resends whatever
    // followed.
    ack.data[1] = static_cast<std::uint8_t>(lastSequence_);
    ack.data[2] = static_cast<std::uint8_t>(blockSize_);
    // The end is awaited only if the last segment itself came in order; otherwise the client
    // resends it.
    if (inOrder && last) state_ = State::kBlockDownloadEnd;
    // Each block's numbering starts again from 1.
    lastSequence_ = 0;
    return Reply(ack);
}

SdoServerAnswer SdoServer::BlockDownloadEnd(const Bytes& d)
{
    const std::uint8_t command = d[kSdoCommand];
    // Only the end sub-command (bit 0 set) is accepted after the last block.
    if ((command & 0x01) == 0) return Abort(SdoAbortCode::kUnknownCommand);
    const auto unused = static_cast<std::size_t>(SdoBlockEndUnused(command));
    if (unused > data_.size()) return Abort(SdoAbortCode::kGeneralError);
    // The padding is cut before length and CRC are checked: 14 stored bytes with 4 unused leave
    // 10.
    data_.resize(data_.size() - unused);
    if (const SdoAbortCode abort = CheckLength(data_.size(), true); abort != SdoAbortCode::kNone)
        return Abort(abort);
    const auto crc = static_cast<std::uint16_t>(d[1] | d[2] << 8);
    // The CRC is checked only when the client said at the initiate that it sends one.
    if (clientCrc_ && SdoBlockCrc(data_) != crc) return Abort(SdoAbortCode::kCrcError);
    return Finish(kSdoServerBlockDownloadEnd);
}

// --- Frames and state -----------------------------------------------------------------------

std::vector<SimFrame> SdoServer::Tick(SimTime now)
{
    // Before the deadline, or with no transfer waiting, nothing happens; after it, the abort also
    // ends the transfer.
    if (!deadline_ || now < *deadline_) return {};
    return Abort(SdoAbortCode::kTimedOut).frames;
}

void SdoServer::Reset()
{
    End();
}

void SdoServer::Begin(State state, std::uint16_t index, std::uint8_t sub)
{
    // End runs first, so nothing of a previous transfer carries over.
    End();
    state_ = state;
    index_ = index;
    sub_ = sub;
}

void SdoServer::End()
{
    state_ = State::kIdle;
    data_.clear();
    // Frees the buffer's memory, not only its contents.
    data_.shrink_to_fit();
    realSize_ = 0;
    limit_ = {};
    announced_.reset();
    toggle_ = false;
    segments_ = 0;
    position_ = 0;
    blockSize_ = 0;
    blockSent_ = 0;
    blockHasLast_ = false;
    firstBlock_ = false;
    lastSequence_ = 0;
    clientCrc_ = false;
    deadline_.reset();
}

SdoServerAnswer SdoServer::Abort(SdoAbortCode code)
{
    return Abort(index_, sub_, code);
}

// The transfer is ended before the abort frame goes out, so the next request starts fresh.
SdoServerAnswer SdoServer::Abort(std::uint16_t index, std::uint8_t sub, SdoAbortCode code)
{
    End();
    return Reply(AbortFrame(index, sub, static_cast<std::uint32_t>(code)));
}

SimFrame SdoServer::AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const
{
    return Frame(kSdoAbort, index, sub, code);
}

SimFrame SdoServer::Frame(std::uint8_t command, std::uint16_t index, std::uint8_t sub,
                          std::uint32_t value) const
{
    // The value goes out lowest byte first in bytes 4 to 7, and the index lowest byte first in
    // bytes 1 and 2.
    const std::array<std::uint8_t, 4> v = PackLittleEndian(value);
    SimFrame f;
    // Answers go on the node's own SDO answer COB-ID; EdsNode may change it afterwards.
    f.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + nodeId_);
    f.dlc = kSdoFrameLength;
    f.data = {command,
              static_cast<std::uint8_t>(index & 0xFF),
              static_cast<std::uint8_t>(index >> 8),
              sub,
              v[0],
              v[1],
              v[2],
              v[3]};
    return f;
}

}  // namespace orvane::sim
