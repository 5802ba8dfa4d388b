/*
 * Runs the client side of SDO block upload and block download as state machines driven by the
 * caller: Start returns the first frame, and each answer from the node passed to OnAnswer returns
 * an SdoStep with frames to send, a wait, completion or a failure. phase_ moves from initiate
 * through blocks to end, and End marks every step that is not a wait as final so that later
 * answers are ignored. The upload gathers segments in order into data_, holding the last one in
 * last_ until the end frame tells its length, and checks size and CRC; the download sends blocks
 * from the confirmed offset, repeats from what the node acknowledged, then sends the end frame
 * with unused count and CRC.
 */
#include "canopen/SdoBlockTransfer.h"

#include <algorithm>

#include "protocol/SdoBlockCrc.h"
#include "protocol/SdoProtocol.h"
#include "protocol/SdoTransferFrames.h"

namespace orvane {
namespace {

SdoStep DoneStep(std::vector<SdoFrameBytes> send = {})
{
    SdoStep step;
    step.state = SdoStep::State::kDone;
    step.send = std::move(send);
    return step;
}

// The command byte is of class cls and its sub-command (bits 1-0) is sub.
bool IsBlockCommand(std::uint8_t command, std::uint8_t cls, int sub)
{
    return SdoCommandClass(command) == cls && SdoBlockSubCommand(command) == sub;
}

bool ValidBlockSize(int size)
{
    return size >= 1 && size <= kSdoMaxBlockSize;
}

std::uint16_t CrcOf(const SdoFrameBytes& frame)
{
    // The CRC travels low byte first in bytes 1 and 2: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(frame[1] | (frame[2] << 8));
}

}  // namespace

// --- Upload ------------------------------------------------------------------------------------

SdoBlockUpload::SdoBlockUpload(int index, int subIndex, std::size_t maxSize, int blockSize)
    : entry_{index, subIndex}, maxSize_(maxSize), blockSize_(std::clamp(blockSize, 1, kSdoMaxBlockSize))
{
}

SdoStep SdoBlockUpload::Start()
{
    phase_ = Phase::kInitiate;
    // Asks for CRC support and offers the client's block size in the value byte.
    SdoFrameBytes frame = entry_.Frame(kSdoBlockUploadInitiate | kSdoBlockCrcBit);
    frame[kSdoValue] = static_cast<std::uint8_t>(blockSize_);
    frame[kSdoValue + 1] = 0;  // no switch to a segmented transfer by size
    return SdoSendStep({frame});
}

SdoStep SdoBlockUpload::OnAnswer(const SdoFrameBytes& frame)
{
    switch (phase_) {
        case Phase::kInitiate:
            return End(OnInitiateAnswer(frame));
        case Phase::kBlocks:
            return End(OnSegment(frame));
        case Phase::kEnd:
            return End(OnEnd(frame));
        case Phase::kEnded:
            break;
    }
    return SdoIgnoredStep();
}

SdoStep SdoBlockUpload::End(SdoStep step)
{
    if (step.state != SdoStep::State::kWait) phase_ = Phase::kEnded;
    return step;
}

SdoStep SdoBlockUpload::OnInitiateAnswer(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    // Initiate answers carry index and sub-index; an answer for another entry is left for its own
    // transfer.
    if (!entry_.NamedIn(frame)) return SdoIgnoredStep();
    if (IsSdoAbort(command)) {
        // refused_ tells the node refused the entry at initiation, as opposed to aborting
        // mid-transfer.
        refused_ = true;
        return SdoNodeAbortStep(frame);
    }
    // Bit 0 is the sub-command (0: initiate); bits 2 and 1 are the CRC and size flags.
    if (SdoCommandClass(command) != kSdoServerBlockUploadClass || (command & 0x01) != 0)
        return entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand);
    // The node may decline the CRC; crc_ follows its answer, not the request.
    crc_ = (command & kSdoBlockCrcBit) != 0;
    sized_ = (command & kSdoBlockSizeBit) != 0;
    if (sized_) {
        announced_ = SdoAnnouncedLength(frame);
        // An announced size above maxSize_ fails before any data is taken.
        if (announced_ > maxSize_) return entry_.Fail(SdoFault::kTooLarge, SdoAbortCode::kOutOfMemory);
        data_.reserve(announced_);
    }
    phase_ = Phase::kBlocks;
    taken_ = 0;
    SdoFrameBytes start{};
    start[kSdoCommand] = kSdoBlockUploadStart;
    // The start frame has the node send its first block; taken_ counts segments taken in order
    // within the current block.
    return SdoSendStep({start});
}

SdoStep SdoBlockUpload::OnSegment(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    // Sequence number 0 does not exist, so 0x80 is the abort and no segment.
    if (command == kSdoAbort) return SdoNodeAbortStep(frame);
    const int sequence = command & kSdoBlockSequenceMask;
    const bool last = (command & kSdoBlockLastSegment) != 0;
    // Sequence numbers run 1 to blockSize_; anything else cannot belong to the block.
    if (sequence == 0 || sequence > blockSize_)
        return entry_.Fail(SdoFault::kSequence, SdoAbortCode::kInvalidSequence);
    // A segment out of order is not stored and taken_ stays, so the acknowledgement reports the
    // last segment in order and the node repeats from there.
    const bool inOrder = sequence == taken_ + 1;
    if (inOrder) {
        if (last) {
            // Its length comes with the end frame, which is checked then.
            std::copy(frame.begin() + 1, frame.end(), last_.begin());
        } else {
            // Limits are checked before inserting: 14 bytes held with 20 announced gives 21, which
            // fails.
            const std::size_t total = data_.size() + kSdoSegmentData;
            if (sized_ && total > announced_)
                return entry_.Fail(SdoFault::kTooMuchData, SdoAbortCode::kLengthTooHigh);
            if (total > maxSize_) return entry_.Fail(SdoFault::kTooLarge, SdoAbortCode::kOutOfMemory);
            data_.insert(data_.end(), frame.begin() + 1, frame.end());
        }
        taken_ = sequence;
    }
    // Mid-block segments get no answer; the empty send step waits for the next.
    if (!last && sequence != blockSize_) return SdoSendStep({});
    // The block ends: acknowledge the last segment taken in order; the node goes on after it.
    SdoFrameBytes ack{};
    ack[kSdoCommand] = kSdoBlockUploadAck;
    ack[1] = static_cast<std::uint8_t>(taken_);
    // The block size is kept for the next block.
    ack[2] = static_cast<std::uint8_t>(blockSize_);
    // The end phase comes only when the last segment was taken in order; otherwise the node
    // repeats the block.
    if (inOrder && last) phase_ = Phase::kEnd;
    taken_ = 0;
    return SdoSendStep({ack});
}

SdoStep SdoBlockUpload::OnEnd(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    if (IsSdoAbort(command)) return SdoNodeAbortStep(frame);
    if (!IsBlockCommand(command, kSdoServerBlockUploadClass, 1))
        return entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand);
    // With 3 unused bytes the last segment adds 4.
    const auto count = static_cast<std::size_t>(kSdoSegmentData - SdoBlockEndUnused(command));
    const std::size_t total = data_.size() + count;
    if (sized_ && total > announced_)
        return entry_.Fail(SdoFault::kTooMuchData, SdoAbortCode::kLengthTooHigh);
    // A sized upload must end exactly at the announced length.
    if (sized_ && total < announced_)
        return entry_.Fail(SdoFault::kTooLittleData, SdoAbortCode::kLengthTooLow);
    if (total > maxSize_) return entry_.Fail(SdoFault::kTooLarge, SdoAbortCode::kOutOfMemory);
    data_.insert(data_.end(), last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(count));
    // The CRC covers the whole data, last segment included.
    if (crc_ && SdoBlockCrc(data_) != CrcOf(frame)) {
        data_.clear();
        return entry_.Fail(SdoFault::kCrc, SdoAbortCode::kCrcError);
    }
    SdoFrameBytes confirm{};
    confirm[kSdoCommand] = kSdoBlockUploadEndAnswer;
    return DoneStep({confirm});
}

// --- Download ----------------------------------------------------------------------------------

SdoBlockDownload::SdoBlockDownload(int index, int subIndex, std::span<const std::uint8_t> data)
    : entry_{index, subIndex}, data_(data)
{
}

SdoStep SdoBlockDownload::Start()
{
    phase_ = Phase::kInitiate;
    // Announces CRC support and the size, so the node knows the length before any segment.
    return SdoSendStep({entry_.Frame(kSdoBlockDownloadInitiate | kSdoBlockCrcBit | kSdoBlockSizeBit,
                                     static_cast<std::uint32_t>(data_.size()))});
}

SdoStep SdoBlockDownload::SendBlock()
{
    std::vector<SdoFrameBytes> frames;
    // Each block starts at the confirmed offset and numbers its segments from 1 again.
    std::size_t offset = confirmed_;
    sentSegments_ = 0;
    lastSent_ = false;
    while (sentSegments_ < blockSize_ && !lastSent_) {
        // 20 bytes give segments of 7, 7 and 6, the third marked last; empty data gives one empty
        // segment marked last.
        const std::size_t count = std::min<std::size_t>(kSdoSegmentData, data_.size() - offset);
        lastSent_ = offset + count == data_.size();
        ++sentSegments_;
        SdoFrameBytes frame{};
        frame[kSdoCommand] = SdoBlockSegmentCommand(sentSegments_, lastSent_);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), count, frame.begin() + 1);
        frames.push_back(frame);
        offset += count;
    }
    return SdoSendStep(std::move(frames));
}

SdoStep SdoBlockDownload::OnAnswer(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    switch (phase_) {
        case Phase::kInitiate:
            if (!entry_.NamedIn(frame)) return SdoIgnoredStep();
            if (IsSdoAbort(command)) {
                refused_ = true;
                return End(SdoNodeAbortStep(frame));
            }
            if (!IsBlockCommand(command, kSdoServerBlockDownloadClass, 0))
                return End(entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand));
            crc_ = (command & kSdoBlockCrcBit) != 0;
            // The node chooses the block size; it must lie between 1 and kSdoMaxBlockSize.
            blockSize_ = frame[kSdoValue];
            if (!ValidBlockSize(blockSize_))
                return End(entry_.Fail(SdoFault::kBlockSize, SdoAbortCode::kInvalidBlockSize));
            phase_ = Phase::kBlocks;
            // The first block goes out at once, with no further answer from the node.
            return SendBlock();
        case Phase::kBlocks:
            if (IsSdoAbort(command)) return End(SdoNodeAbortStep(frame));
            if (!IsBlockCommand(command, kSdoServerBlockDownloadClass, 2))
                return End(entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand));
            return End(OnAck(frame));
        case Phase::kEnd:
            if (IsSdoAbort(command)) return End(SdoNodeAbortStep(frame));
            if (!IsBlockCommand(command, kSdoServerBlockDownloadClass, 1))
                return End(entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand));
            // The end answer completes the transfer with nothing more to send.
            return End(DoneStep());
        case Phase::kEnded:
            break;
    }
    return SdoIgnoredStep();
}

SdoStep SdoBlockDownload::End(SdoStep step)
{
    if (step.state != SdoStep::State::kWait) phase_ = Phase::kEnded;
    return step;
}

SdoStep SdoBlockDownload::OnAck(const SdoFrameBytes& frame)
{
    // Byte 1 is the last segment the node took in sequence, byte 2 its size for the next block.
    const int acknowledged = frame[1];
    const int nextSize = frame[2];
    if (acknowledged > sentSegments_) return entry_.Fail(SdoFault::kSequence, SdoAbortCode::kInvalidSequence);
    if (!ValidBlockSize(nextSize)) return entry_.Fail(SdoFault::kBlockSize, SdoAbortCode::kInvalidBlockSize);
    // Done only when every sent segment was acknowledged and the last data segment was among them.
    const bool all = acknowledged == sentSegments_ && lastSent_;
    confirmed_ =
        std::min(data_.size(), confirmed_ + static_cast<std::size_t>(acknowledged) * kSdoSegmentData);
    blockSize_ = nextSize;
    if (!all) return SendBlock();
    phase_ = Phase::kEnd;
    // The last segment's bytes: 1..7, or none for an empty transfer.
    const std::size_t tail = data_.size() % kSdoSegmentData;
    const int unused =
        data_.empty() ? kSdoSegmentData : (tail == 0 ? 0 : kSdoSegmentData - static_cast<int>(tail));
    // CRC is 0 when the node did not ask for one.
    const std::uint16_t crc = crc_ ? SdoBlockCrc(data_) : 0;
    SdoFrameBytes end{};
    end[kSdoCommand] = SdoBlockEndCommand(kSdoBlockDownloadEnd, unused);
    end[1] = static_cast<std::uint8_t>(crc & 0xFF);
    end[2] = static_cast<std::uint8_t>(crc >> 8);
    return SdoSendStep({end});
}

}  // namespace orvane
