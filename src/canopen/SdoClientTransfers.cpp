// The general transfers of the SDO client: each runs a transfer state machine over the channel.
#include <algorithm>
#include <string>

#include "canopen/SdoBlockTransfer.h"
#include "canopen/SdoClient.h"
#include "canopen/SdoSegmentedTransfer.h"
#include "protocol/SdoAbortCode.h"
#include "protocol/SdoTransferFrames.h"

namespace orvane {
namespace {

using Outcome = SdoDataResult::Outcome;
using Clock = std::chrono::steady_clock;

// Maps a failed step to a result. Only kNodeAborted is marked as aborted by the node; every other
// fault is marked as aborted by the client, and faults without an outcome of their own become
// ProtocolFault.
SdoDataResult Failure(const SdoStep& step)
{
    SdoDataResult result;
    result.fault = step.fault;
    result.abortCode = step.abortCode;
    result.abortedBy = step.fault == SdoFault::kNodeAborted ? SdoDataResult::AbortedBy::Node
                                                            : SdoDataResult::AbortedBy::Client;
    switch (step.fault) {
        case SdoFault::kNodeAborted:
            result.outcome = Outcome::Aborted;
            break;
        case SdoFault::kTimedOut:
            result.outcome = Outcome::TimedOut;
            break;
        case SdoFault::kCancelled:
            result.outcome = Outcome::Cancelled;
            break;
        default:
            result.outcome = Outcome::ProtocolFault;
            break;
    }
    return result;
}

// Sends the step's frames; false when one could not be sent.
bool SendAll(SdoChannel::Transfer& transfer, const SdoStep& step)
{
    for (const SdoFrameBytes& frame : step.send) {
        if (!transfer.Send(frame)) return false;
    }
    return true;
}

// Runs machine from its start to its end: sends what it gives, hands it the node's frames, tells
// it of a silent node (after timeout without a frame it takes) or a stop.
template <class Machine>
SdoDataResult Drive(SdoChannel::Transfer& transfer, Machine& machine, std::chrono::milliseconds timeout,
                    const SdoTransferOptions& options)
{
    // Each pass of the loop sends the current step's frames before checking whether that step
    // ended the transfer, so a final confirmation or abort frame still goes out.
    SdoStep step = machine.Start();
    Clock::time_point deadline{};
    for (;;) {
        // A failed send returns the default result, whose outcome is NotSent.
        if (!SendAll(transfer, step)) return SdoDataResult{};
        if (step.Done()) {
            SdoDataResult result;
            result.outcome = Outcome::Done;
            return result;
        }
        if (step.Failed()) return Failure(step);
        // An ignored step keeps the old deadline, so stray frames cannot stretch the wait. Every
        // other step restarts the timeout and reports progress.
        if (!step.ignored) {
            deadline = Clock::now() + timeout;
            if (options.progress) options.progress(machine.Done(), machine.Total());
        }
        // The time left is rounded up to whole milliseconds and clamped at zero. With 0.4 ms left
        // the wait is 1 ms, and a deadline already past gives a wait of 0 rather than a negative
        // one.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        CanFrame frame;
        switch (transfer.Next(std::max(left, std::chrono::milliseconds{0}), &frame)) {
            case SdoFrameQueue::Wait::kCancelled:
                // Cancel and OnTimeout return the next step, which goes round the loop like any
                // other, so its frames are sent before its end is checked.
                step = machine.Cancel();
                continue;
            case SdoFrameQueue::Wait::kTimedOut:
                step = machine.OnTimeout();
                continue;
            case SdoFrameQueue::Wait::kFrame:
                break;
        }
        // The conflict check runs before the frame reaches the machine, so a frame received while
        // two devices answer never changes the machine's state.
        if (const auto conflict = transfer.Conflict()) {
            // Answers of two devices: none of them can be trusted, and the transfer ends here.
            const SdoStep abort = machine.Cancel();
            // The abort frame's send result is not checked, because the outcome is Conflict either
            // way.
            SendAll(transfer, abort);
            SdoDataResult result;
            result.outcome = Outcome::Conflict;
            result.abortCode = abort.abortCode;
            result.abortedBy = SdoDataResult::AbortedBy::Client;
            result.conflict = *conflict;
            return result;
        }
        step = machine.OnAnswer(frame.data);
    }
}

// An upload machine with the bytes done for progress.
template <class Base>
struct Uploading : Base {
    using Base::Base;
    // Upload progress counts the bytes received so far.
    std::size_t Done() const { return Base::Data().size(); }
};
template <class Base>
struct Downloading : Base {
    using Base::Base;
    // Download progress counts only the bytes the node has confirmed, not the ones sent.
    std::size_t Done() const { return Base::Confirmed(); }
};

template <class Machine>
SdoDataResult DriveUpload(SdoChannel::Transfer& transfer, Machine& machine, std::chrono::milliseconds timeout,
                          const SdoTransferOptions& options)
{
    SdoDataResult result = Drive(transfer, machine, timeout, options);
    if (result.Ok()) {
        // Data is taken from the machine only on success, so a failed result carries none. The
        // last progress call reports the full size.
        result.data = machine.TakeData();
        if (options.progress) options.progress(result.data.size(), machine.Total());
    }
    return result;
}

}  // namespace

SdoDataResult SdoClient::UploadData(int nodeId, int index, int subIndex, const SdoTransferOptions& options,
                                    std::stop_token stop)
{
    // One transfer is opened and reused for both the block attempt and any segmented fallback.
    SdoChannel::Transfer transfer(channel_, port_, nodeId, std::move(stop));
    // When the transfer cannot begin, the result is Cancelled with nobody named as having aborted.
    if (!transfer.Began()) {
        SdoDataResult cancelled;
        cancelled.outcome = Outcome::Cancelled;
        return cancelled;
    }
    if (options.mode == SdoTransferOptions::Mode::Block) {
        Uploading<SdoBlockUpload> block(index, subIndex, options.maxSize, options.blockSize);
        // Block frames are switched on only for the block attempt and switched off before any
        // segmented fallback.
        transfer.SetBlockFrames(true);
        SdoDataResult result = DriveUpload(transfer, block, timeout_, options);
        transfer.SetBlockFrames(false);
        // If the node refused the block initiate, the same entry is retried as a segmented upload.
        // Any other block result, success or failure, is returned as it is.
        if (!block.Refused()) return result;
    }
    Uploading<SdoSegmentedUpload> segmented(index, subIndex, options.maxSize);
    return DriveUpload(transfer, segmented, timeout_, options);
}

SdoDataResult SdoClient::DownloadData(int nodeId, int index, int subIndex, std::span<const std::uint8_t> data,
                                      const SdoTransferOptions& options, std::stop_token stop)
{
    // Data too long to announce is refused before the channel is touched. The outcome stays
    // NotSent with fault kTooLarge, which SdoDataFailureReason words separately.
    if (data.size() > kSdoMaxAnnouncedLength) {
        SdoDataResult refused;
        refused.fault = SdoFault::kTooLarge;
        return refused;
    }
    SdoChannel::Transfer transfer(channel_, port_, nodeId, std::move(stop));
    if (!transfer.Began()) {
        SdoDataResult cancelled;
        cancelled.outcome = Outcome::Cancelled;
        return cancelled;
    }
    if (options.mode == SdoTransferOptions::Mode::Block) {
        Downloading<SdoBlockDownload> block(index, subIndex, data);
        transfer.SetBlockFrames(true);
        SdoDataResult result = Drive(transfer, block, timeout_, options);
        transfer.SetBlockFrames(false);
        if (!block.Refused()) return result;
    }
    // Passing true lets the segmented machine send an expedited download when there are 1 to 4
    // bytes.
    Downloading<SdoSegmentedDownload> segmented(index, subIndex, data, true);
    return Drive(transfer, segmented, timeout_, options);
}

namespace {

// kNone and the faults that have an outcome of their own fall through to the generic text.
std::string FaultText(SdoFault fault)
{
    switch (fault) {
        case SdoFault::kToggle:
            return "the node broke the toggle bit";
        case SdoFault::kUnexpectedAnswer:
            return "the node answered with a frame that does not fit the transfer";
        case SdoFault::kTooMuchData:
            return "the node sent more data than it announced";
        case SdoFault::kTooLittleData:
            return "the node sent less data than it announced";
        case SdoFault::kTooLarge:
            return "the data exceed the maximum size";
        case SdoFault::kBlockSize:
            return "the node named a block size outside 1 to 127";
        case SdoFault::kSequence:
            return "the node named an impossible block sequence number";
        case SdoFault::kCrc:
            return "the data do not match the node's CRC";
        case SdoFault::kNone:
        case SdoFault::kNodeAborted:
        case SdoFault::kTimedOut:
        case SdoFault::kCancelled:
            break;
    }
    return "the transfer failed";
}

std::string ClientAborted(std::uint32_t code)
{
    return "; this client aborted the transfer: " + SdoAbortText(code);
}

}  // namespace

std::string SdoDataFailureReason(const SdoDataResult& result, std::chrono::milliseconds timeout)
{
    switch (result.outcome) {
        case Outcome::NotSent:
            if (result.fault == SdoFault::kTooLarge)
                return "the data are longer than an SDO transfer can announce";
            return "the request could not be sent";
        case Outcome::TimedOut:
            return "no answer within " + std::to_string(timeout.count()) + " ms" +
                   ClientAborted(result.abortCode);
        case Outcome::Cancelled:
            // When this client sent no abort, for example because the transfer never began, the
            // text is just "cancelled".
            if (result.abortedBy != SdoDataResult::AbortedBy::Client) return "cancelled";
            return "cancelled" + ClientAborted(result.abortCode);
        case Outcome::Aborted:
            return "the node aborted the transfer: " + SdoAbortText(result.abortCode);
        case Outcome::ProtocolFault:
            return FaultText(result.fault) + ClientAborted(result.abortCode);
        case Outcome::Conflict:
            return result.conflict;
        // Done falls through and yields the empty string.
        case Outcome::Done:
            break;
    }
    return {};
}

}  // namespace orvane
