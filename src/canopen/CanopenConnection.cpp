/*
 * Handles each CAN frame of the port in a fixed order. The SDO channel sees the frame first and
 * may report a conflict. Frames that announce a node then go to the node list and the announced
 * callback. The node monitor checks for two states of one node, the frame taps get the frame, and
 * last it is decoded into the message sink. Sent frames reach only the node monitor. Conflicts
 * become notices through ShowNotice, carrying the frame's time stamp when it has one.
 */
#include "canopen/CanopenConnection.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "protocol/FunctionCodes.h"
#include "protocol/MessageDecoder.h"
#include "protocol/SdoProtocol.h"
#include "traffic/CoarseClock.h"

namespace orvane {

CanopenConnection::~CanopenConnection()
{
    Close();
    nodes_.Clear();
}

bool CanopenConnection::AnnouncesNode(const CanFrame& frame)
{
    if (frame.rtr != 0) return false;
    switch (FunctionCode(frame.cobId)) {
        case kCobSdoAnswer:
            // The DLC must reach past the sub-index byte before any index byte is read. Index
            // 0x1000 is sent little-endian, low byte 0x00, then high byte 0x10.
            return frame.dlc > kSdoSubIndex && frame.data[kSdoIndexLow] == 0x00 &&
                   frame.data[kSdoIndexHigh] == 0x10 && frame.data[kSdoSubIndex] == 0;
        case kCobErrorControl:
            // A boot-up is an error-control frame whose first data byte is 0.
            return frame.dlc >= 1 && frame.data[0] == 0;
        default:
            return false;
    }
}

void CanopenConnection::HandleReceived(const CanFrame& frame)
{
    // Sent and received frames take the node monitor's times from the same clock, coarse enough to
    // cost nothing per frame.
    const auto now = CoarseSteadyNow();
    if (const std::optional<std::string> conflict = sdo_.Offer(frame, now)) TellConflict(*conflict, frame);
    if (AnnouncesNode(frame)) {
        const int node = NodeIdOf(frame.cobId);
        nodes_.AddNode(node);
        const NodeAnnouncement how = FunctionCode(frame.cobId) == kCobErrorControl
                                         ? NodeAnnouncement::BootUp
                                         : NodeAnnouncement::ScanAnswer;
        // The lock is held while the callback runs, so SetAnnouncedCallback waits for a running
        // callback to return before replacing it.
        std::lock_guard lock(announcedMutex_);
        if (announced_) announced_(node, how);
    }
    if (monitor_.OnReceived(frame, now)) {
        const int node = NodeIdOf(frame.cobId);
        // The notice is shown only when the ledger records the conflict, which limits repeats per
        // node.
        if (sdo_.Ledger().RecordConflict(node, TwoStatesText(node), now))
            TellConflict(TwoStatesText(node), frame);
    }
    // A plot wants its samples' times exact.
    if (taps_.Any()) taps_.Deliver(frame, std::chrono::steady_clock::now());
    ShowFrame(frame, MessageKind::Incoming);
}

void CanopenConnection::SetAnnouncedCallback(std::function<void(int node, NodeAnnouncement how)> callback)
{
    std::lock_guard lock(announcedMutex_);
    announced_ = std::move(callback);
}

void CanopenConnection::TellConflict(const std::string& text, const CanFrame& frame)
{
    // A time stamp of 0 is passed on as no time stamp.
    ShowNotice(text, frame.timeStamp != 0 ? std::optional<std::uint64_t>(frame.timeStamp) : std::nullopt,
               true);
}

void CanopenConnection::HandleSent(const CanFrame& frame)
{
    monitor_.OnSent(frame, CoarseSteadyNow());
}

void CanopenConnection::ShowFrame(const CanFrame& frame, MessageKind kind)
{
    MessageSink* sink = GetMessageSink();
    // Decoding is skipped entirely when no sink takes this kind of line.
    if (sink == nullptr || !sink->Accepts(kind)) return;
    std::string first;
    std::string second;
    // count is the number of lines decoded: none, first only, or both.
    const int count = DecodeFrame(frame, kind, displayFormat_.load(), ShowDate(), first, second);
    if (count >= 1) sink->AddLine(std::move(first), kind);
    if (count >= 2) sink->AddLine(std::move(second), kind);
}

}  // namespace orvane
