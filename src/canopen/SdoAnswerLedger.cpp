/*
 * Tracks SDO transfer requests and their answers per node, kind, index and sub-index, and reports
 * an answer that arrives for an entry already answered. OnRequest opens or reopens a pending
 * entry, OnAnswer closes it and tells whether the answer was a second one, and the caller then
 * records a conflict that RecordConflict keeps per node with a notice interval. Every operation
 * takes mutex_ only for its own update; time always comes from the caller.
 */
#include "canopen/SdoAnswerLedger.h"

#include "protocol/FunctionCodes.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

namespace {

// Only SDO frames of nodes 1 to 127 with their index and sub-index count.
bool IsSdoFrame(const CanFrame& frame, int functionCode)
{
    // A frame counts only as an 11-bit data frame of the given function code, from a node other
    // than 0, with the full SDO length.
    return frame.rtr == 0 && frame.cobId <= 0x7FF && FunctionCode(frame.cobId) == functionCode &&
           NodeIdOf(frame.cobId) != 0 && frame.dlc == kSdoFrameLength;
}

}  // namespace

std::string AnsweredTwiceText(int nodeId)
{
    const std::string node = std::to_string(nodeId);
    return "node " + node + " answered twice: two devices may share node ID " + node;
}

std::string TwoStatesText(int nodeId)
{
    const std::string node = std::to_string(nodeId);
    return "node " + node + " reports two NMT states at once: two devices may share node ID " + node;
}

std::uint32_t SdoAnswerLedger::Key(int nodeId, bool upload, const CanFrame& frame)
{
    // Node ID in bits 31-25, the kind in bit 24, index high, index low and sub-index below; node
    // 5, upload, 0x1018 sub 1 gives 0x0B101801. Answers carry index and sub-index at the same
    // positions, so an answer builds its request's key.
    return static_cast<std::uint32_t>(nodeId) << 25 | (upload ? 1u : 0u) << 24 |
           static_cast<std::uint32_t>(frame.data[kSdoIndexHigh]) << 16 |
           static_cast<std::uint32_t>(frame.data[kSdoIndexLow]) << 8 | frame.data[kSdoSubIndex];
}

void SdoAnswerLedger::OnRequest(const CanFrame& request, Clock::time_point now)
{
    if (!IsSdoFrame(request, kCobSdoRequest) || !IsSdoTransferRequest(request.data[kSdoCommand])) return;
    const bool upload = (request.data[kSdoCommand] & kSdoCommandClassMask) == kSdoUploadRequest;
    std::lock_guard lock(mutex_);
    Forget(now);
    // Assigning a fresh pending entry replaces a closed one, so a repeated request waits for a new
    // first answer.
    entries_[Key(NodeIdOf(request.cobId), upload, request)] = Entry{true, now};
}

bool SdoAnswerLedger::OnAnswer(const CanFrame& answer, Clock::time_point now)
{
    if (!IsSdoFrame(answer, kCobSdoAnswer)) return false;
    const std::uint8_t command = answer.data[kSdoCommand];
    const int node = NodeIdOf(answer.cobId);
    bool second = false;
    std::lock_guard lock(mutex_);
    {
        // Both kinds are looked up because an abort may belong to either.
        Entry* upload = Find(Key(node, true, answer));
        Entry* download = Find(Key(node, false, answer));
        if (IsSdoUploadAnswer(command)) {
            second = Close(upload, now);
        } else if (IsSdoDownloadConfirm(command)) {
            second = Close(download, now);
        } else if (IsSdoAbort(command)) {
            // An abort answers whichever request awaits one, or repeats the answer to either.
            if (upload != nullptr && upload->pending) {
                Close(upload, now);
            } else if (download != nullptr && download->pending) {
                Close(download, now);
            } else {
                // Neither entry is pending here, so Close only tests the window; the short-circuit
                // checks download only when upload gives false.
                second = Close(upload, now) || Close(download, now);
            }
        }
    }
    // Other command bytes, such as segment answers, give false.
    return second;
}

SdoAnswerLedger::Entry* SdoAnswerLedger::Find(std::uint32_t key)
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

// Closes a pending entry; true when the entry was already closed, within the window: a second
// answer.
bool SdoAnswerLedger::Close(Entry* entry, Clock::time_point now)
{
    if (entry == nullptr) return false;
    if (entry->pending) {
        entry->pending = false;
        entry->at = now;
        return false;
    }
    // The entry stays closed with at fixed at the first answer: first answer at t, another at t +
    // 300 ms gives true, one at t + 600 ms gives false.
    return now - entry->at <= kSecondAnswerWindow;
}

void SdoAnswerLedger::Forget(Clock::time_point now)
{
    // Only a bus scan makes many entries at once; pruning when they pile up keeps this cheap.
    if (entries_.size() < 256) return;
    // Pending entries past kEntryLife go too, so an answer after that finds no entry and is not
    // counted.
    std::erase_if(entries_, [now](const auto& item) { return now - item.second.at > kEntryLife; });
}

bool SdoAnswerLedger::RecordConflict(int nodeId, const std::string& reason, Clock::time_point now)
{
    // IDs outside 0 to 127 would index past conflicts_.
    if (nodeId < 0 || nodeId >= 128) return false;
    std::lock_guard lock(mutex_);
    Conflict& conflict = conflicts_[static_cast<std::size_t>(nodeId)];
    conflict.at = now;
    conflict.reason = reason;
    // Time and reason are updated every time, but telling is held back for
    // kConflictNoticeInterval: told at t, again at t + 3 s gives false, at t + 10 s gives true.
    if (conflict.toldAt && now - *conflict.toldAt < kConflictNoticeInterval) return false;
    conflict.toldAt = now;
    return true;
}

std::optional<std::string> SdoAnswerLedger::ConflictSince(int nodeId, Clock::time_point since) const
{
    if (nodeId < 0 || nodeId >= 128) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Conflict& conflict = conflicts_[static_cast<std::size_t>(nodeId)];
    // since is inclusive; a node never recorded has no at and gives nothing.
    if (!conflict.at || *conflict.at < since) return std::nullopt;
    return conflict.reason;
}

std::vector<std::pair<int, std::string>> SdoAnswerLedger::ConflictsSince(Clock::time_point since) const
{
    std::vector<std::pair<int, std::string>> found;
    std::lock_guard lock(mutex_);
    // Walking the array by node number gives the ascending order.
    for (std::size_t node = 0; node < conflicts_.size(); ++node) {
        const Conflict& conflict = conflicts_[node];
        if (conflict.at && *conflict.at >= since) found.emplace_back(static_cast<int>(node), conflict.reason);
    }
    return found;
}

}  // namespace orvane
