/*
 * Adds CANopen handling to received frames. After the base connection has handled a frame,
 * boot-ups and answers for object 0x1000 add their node to the list, and every frame is then
 * decoded into lines for the message sink in the current display format.
 */
#include "traffic/CanopenConnection.h"

#include "traffic/MessageDecoder.h"

namespace orvane {

CanopenConnection::~CanopenConnection()
{
    Close();
    nodes_.Clear();
}

bool CanopenConnection::AnnouncesNode(const CanFrame& frame)
{
    const int functionCode = frame.cobId & 0x780;
    // The function code is cobId & 0x780. A 0x580 answer carries the index low byte first in bytes
    // 1 and 2 and the subindex in byte 3, so any command byte matches. The node number is the low
    // 7 bits of cobId.
    if (functionCode == 0x580) return frame.data[1] == 0x00 && frame.data[2] == 0x10 && frame.data[3] == 0;
    if (functionCode == 0x700) return frame.rtr == 0 && frame.data[0] == 0;
    return false;
}

void CanopenConnection::HandleReceived(const CanFrame& frame)
{
    PortConnection::HandleReceived(frame);
    if (AnnouncesNode(frame)) nodes_.AddNode(frame.cobId & 0x7F);
    ShowFrame(frame, MessageKind::Incoming);
}

void CanopenConnection::ShowFrame(const CanFrame& frame, MessageKind kind)
{
    MessageSink* sink = GetMessageSink();
    // Nothing is decoded when no sink takes this kind of line; of the decoded lines, only as many
    // as the returned count, and at most two, are added.
    if (sink == nullptr || !sink->Accepts(kind)) return;
    std::string first;
    std::string second;
    const int count = DecodeFrame(frame, kind, displayFormat_.load(), ShowDate(), first, second);
    if (count >= 1) sink->AddLine(std::move(first), kind);
    if (count >= 2) sink->AddLine(std::move(second), kind);
}

}  // namespace orvane
