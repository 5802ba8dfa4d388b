/*
 * Runs the segmented SDO upload and download as step machines: each call takes the node's answer
 * frame and returns an SdoStep that sends frames, waits, ends or fails. Both machines start in an
 * initiate phase that checks the answer names this entry, then move to a segment phase in which
 * the toggle bit alternates, starting from false. End moves the phase to ended on any step that is
 * not a wait, and answers are ignored after that. An upload can finish at once on an expedited
 * answer, and a download of 1 to 4 bytes is sent expedited when allowed.
 */
#include "canopen/SdoSegmentedTransfer.h"

#include <algorithm>

#include "protocol/SdoProtocol.h"
#include "protocol/SdoTransferFrames.h"

namespace orvane {

// --- Upload ------------------------------------------------------------------------------------

SdoSegmentedUpload::SdoSegmentedUpload(int index, int subIndex, std::size_t maxSize)
    : entry_{index, subIndex}, maxSize_(maxSize)
{
}

SdoStep SdoSegmentedUpload::Start()
{
    phase_ = Phase::kInitiate;
    return SdoSendStep({entry_.Frame(kSdoUploadRequest)});
}

SdoStep SdoSegmentedUpload::OnAnswer(const SdoFrameBytes& frame)
{
    switch (phase_) {
        case Phase::kInitiate:
            return End(OnInitiateAnswer(frame));
        case Phase::kSegments:
            return End(OnSegment(frame));
        case Phase::kEnded:
            break;
    }
    return SdoIgnoredStep();
}

SdoStep SdoSegmentedUpload::End(SdoStep step)
{
    if (step.state != SdoStep::State::kWait) phase_ = Phase::kEnded;
    return step;
}

SdoStep SdoSegmentedUpload::OnInitiateAnswer(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    // An answer about another entry belongs to somebody else's request.
    if (!entry_.NamedIn(frame)) return SdoIgnoredStep();
    if (IsSdoAbort(command)) return SdoNodeAbortStep(frame);
    if (!IsSdoUploadAnswer(command))
        return entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand);
    if (IsSdoExpeditedUpload(command)) {
        const int size = SdoUploadSize(command);
        // An expedited answer carries its 1 to 4 value bytes from byte 4 on, with the count taken
        // from the command byte.
        data_.assign(frame.begin() + kSdoValue, frame.begin() + kSdoValue + size);
        SdoStep done;
        done.state = SdoStep::State::kDone;
        return done;
    }
    sized_ = (command & kSdoSizeIndicatedBit) != 0;
    if (sized_) {
        announced_ = SdoAnnouncedLength(frame);
        // The check runs before reserve, so an oversized announcement never allocates memory.
        if (announced_ > maxSize_) return entry_.Fail(SdoFault::kTooLarge, SdoAbortCode::kOutOfMemory);
        data_.reserve(announced_);
    }
    phase_ = Phase::kSegments;
    // The first segment request carries toggle false.
    toggle_ = false;
    return SdoSendStep({SdoFrameBytes{SdoUploadSegmentRequest(toggle_)}});
}

SdoStep SdoSegmentedUpload::OnSegment(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    if (IsSdoAbort(command)) return SdoNodeAbortStep(frame);
    // Segment frames carry no index, so no NamedIn check is made here; an abort is still accepted
    // in this phase.
    if (SdoCommandClass(command) != kSdoServerUploadSegment)
        return entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand);
    if (SdoSegmentToggle(command) != toggle_) return entry_.Fail(SdoFault::kToggle, SdoAbortCode::kToggleBit);
    const auto count = static_cast<std::size_t>(SdoSegmentCount(command));
    const std::size_t total = data_.size() + count;
    // Both limits are checked before any bytes are appended, so data_ never grows past the
    // announced length or maxSize_. An unsized upload is bounded by maxSize_ alone.
    if (sized_ && total > announced_)
        return entry_.Fail(SdoFault::kTooMuchData, SdoAbortCode::kLengthTooHigh);
    if (total > maxSize_) return entry_.Fail(SdoFault::kTooLarge, SdoAbortCode::kOutOfMemory);
    data_.insert(data_.end(), frame.begin() + 1, frame.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    if (SdoSegmentIsLast(command)) {
        // Too little data can only show up on the last segment. For example, 10 bytes announced
        // and 6 received when the last bit arrives gives kTooLittleData.
        if (sized_ && total < announced_)
            return entry_.Fail(SdoFault::kTooLittleData, SdoAbortCode::kLengthTooLow);
        SdoStep done;
        done.state = SdoStep::State::kDone;
        return done;
    }
    // The toggle flips only after a segment is accepted, ready for the next request.
    toggle_ = !toggle_;
    return SdoSendStep({SdoFrameBytes{SdoUploadSegmentRequest(toggle_)}});
}

// --- Download ----------------------------------------------------------------------------------

SdoSegmentedDownload::SdoSegmentedDownload(int index, int subIndex, std::span<const std::uint8_t> data,
                                           bool expedited)
    : entry_{index, subIndex}, data_(data), expedited_(expedited && !data.empty() && data.size() <= 4)
{
}

SdoStep SdoSegmentedDownload::Start()
{
    phase_ = Phase::kInitiate;
    if (expedited_) {
        // The size in the command byte tells the node how many of the 4 value bytes count.
        SdoFrameBytes frame = entry_.Frame(SdoDownloadCommand(static_cast<int>(data_.size()), true));
        std::copy(data_.begin(), data_.end(), frame.begin() + kSdoValue);
        return SdoSendStep({frame});
    }
    return SdoSendStep({entry_.Frame(kSdoInitiateDownloadSegmented | kSdoSizeIndicatedBit,
                                     static_cast<std::uint32_t>(data_.size()))});
}

SdoFrameBytes SdoSegmentedDownload::NextSegment()
{
    // Counting from confirmed_ rather than sent_ makes each segment start right after what the
    // node has acknowledged.
    const std::size_t count = std::min<std::size_t>(kSdoSegmentData, data_.size() - confirmed_);
    const bool last = confirmed_ + count == data_.size();
    SdoFrameBytes frame{};
    frame[kSdoCommand] = SdoDownloadSegmentCommand(toggle_, static_cast<int>(count), last);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(confirmed_), count, frame.begin() + 1);
    // sent_ records how far this segment reaches. It becomes confirmed_ only when the node answers
    // with the matching toggle.
    sent_ = confirmed_ + count;
    return frame;
}

SdoStep SdoSegmentedDownload::OnAnswer(const SdoFrameBytes& frame)
{
    const std::uint8_t command = frame[kSdoCommand];
    SdoStep done;
    done.state = SdoStep::State::kDone;
    switch (phase_) {
        case Phase::kInitiate:
            if (!entry_.NamedIn(frame)) return SdoIgnoredStep();
            if (IsSdoAbort(command)) return End(SdoNodeAbortStep(frame));
            if (!IsSdoDownloadConfirm(command))
                return End(entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand));
            if (expedited_) {
                // An expedited download is complete once confirmed, so all its bytes count as
                // confirmed for progress.
                confirmed_ = data_.size();
                return End(done);
            }
            phase_ = Phase::kSegments;
            toggle_ = false;
            return SdoSendStep({NextSegment()});
        case Phase::kSegments:
            if (IsSdoAbort(command)) return End(SdoNodeAbortStep(frame));
            if (SdoCommandClass(command) != kSdoServerDownloadSegment)
                return End(entry_.Fail(SdoFault::kUnexpectedAnswer, SdoAbortCode::kUnknownCommand));
            if (SdoSegmentToggle(command) != toggle_)
                return End(entry_.Fail(SdoFault::kToggle, SdoAbortCode::kToggleBit));
            confirmed_ = sent_;
            if (confirmed_ == data_.size()) return End(done);
            toggle_ = !toggle_;
            return SdoSendStep({NextSegment()});
        case Phase::kEnded:
            break;
    }
    return SdoIgnoredStep();
}

SdoStep SdoSegmentedDownload::End(SdoStep step)
{
    if (step.state != SdoStep::State::kWait) phase_ = Phase::kEnded;
    return step;
}

}  // namespace orvane
