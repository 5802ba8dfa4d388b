// The port window's connection: the port connection plus the node list and the display format.
//
// Thread rule: HandleReceived runs on the CAN server's callback threads (several at once);
// ShowFrame also on any sending thread. displayFormat_ is atomic; the node list guards itself.
#pragma once

#include <atomic>

#include "canserver/PortConnection.h"
#include "traffic/NodeList.h"

namespace orvane {

class CanopenConnection : public PortConnection {
public:
    using PortConnection::PortConnection;
    // Closes the port before the node list goes, so no callback sees a half-destroyed object.
    ~CanopenConnection() override;

    // SDO hand-over, then the node list, then the decoder.
    void HandleReceived(const CanFrame& frame) override;
    // Decodes the frame in the current display format and hands the lines to the message sink.
    void ShowFrame(const CanFrame& frame, MessageKind kind) override;

    void SetDisplayFormat(int format) { displayFormat_.store(format); }
    int DisplayFormat() const { return displayFormat_.load(); }
    NodeList& Nodes() { return nodes_; }

    // Whether a received frame announces a node: a boot-up, or any answer for 0x1000 sub 0.
    static bool AnnouncesNode(const CanFrame& frame);

private:
    NodeList nodes_;
    std::atomic<int> displayFormat_{0};
};

}  // namespace orvane
