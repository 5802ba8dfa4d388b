// The port window's connection: the port connection plus the node list and the display format.
//
// Two devices sharing one node ID (a request answered twice, or heartbeats of two states) are told
// as an error notice, "node 5 answered twice: two devices may share node ID 5", at most once per
// node per interval (see SdoAnswerLedger); transactions with that node then fail with the reason.
//
// Thread rule: HandleReceived runs on the CAN server's callback threads (several at once);
// ShowFrame and HandleSent also on any sending thread. displayFormat_ is atomic; the node list, the
// node monitor, the SDO channel and the frame taps guard themselves; announcedMutex_ guards
// announced_ and is held while it runs. Notices never wait for the
// window thread (the message sink hands them over).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "canopen/NodeList.h"
#include "canopen/NodeMonitor.h"
#include "canopen/SdoChannel.h"
#include "canserver/PortConnection.h"
#include "traffic/FrameTaps.h"

namespace orvane {

// How a node made itself known: its boot-up, or an SDO answer for 0x1000 sub 0 (the bus scan).
enum class NodeAnnouncement { BootUp, ScanAnswer };

class CanopenConnection : public PortConnection {
public:
    using PortConnection::PortConnection;
    // Closes the port before the node list goes, so no callback sees a half-destroyed object.
    ~CanopenConnection() override;

    // SDO channel, then the node list, the node monitor and the frame taps, then the decoder.
    void HandleReceived(const CanFrame& frame) override;
    // Guard requests reach the node monitor.
    void HandleSent(const CanFrame& frame) override;
    // Decodes the frame in the current display format and hands the lines to the message sink.
    void ShowFrame(const CanFrame& frame, MessageKind kind) override;

    void SetDisplayFormat(int format) { displayFormat_.store(format); }
    int DisplayFormat() const { return displayFormat_.load(); }
    NodeList& Nodes() { return nodes_; }
    // What the bus tells about each node (the "Node Overview" window).
    NodeMonitor& Monitor() { return monitor_; }
    // Watchers of the received frames (the live plot).
    FrameTaps& Taps() { return taps_; }
    SdoChannel& Sdo() { return sdo_; }

    // Whether a received frame announces a node: a boot-up (one data byte 0 on 0x700 + node), or
    // any SDO answer, an abort included, for 0x1000 sub 0. Bytes beyond the DLC are never read.
    static bool AnnouncesNode(const CanFrame& frame);
    // Any thread. Called on the receiving callback thread for every frame that announces a node
    // (after the node list took it); it must only queue or post (never block, never wait for the
    // bus). Once this returns, the previous callback is not running and is never called again.
    void SetAnnouncedCallback(std::function<void(int node, NodeAnnouncement how)> callback);

private:
    void TellConflict(const std::string& text, const CanFrame& frame);

    SdoChannel sdo_;
    NodeList nodes_;
    NodeMonitor monitor_;
    FrameTaps taps_;
    std::mutex announcedMutex_;
    std::function<void(int, NodeAnnouncement)> announced_;  // guarded by announcedMutex_
    std::atomic<int> displayFormat_{0};
};

}  // namespace orvane
