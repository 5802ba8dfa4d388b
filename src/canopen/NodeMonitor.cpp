/*
 * Keeps one entry per node ID and updates it from every frame received or sent, taking the node
 * and function from the COB-ID. An error-control frame counts as a boot-up, a guard answer or a
 * heartbeat, depending on its data, on whether a guard request is pending and on its toggle bit.
 * NMT commands, sent or heard, mark the nodes they address, so that a later heartbeat flip is not
 * taken for a second device. Snapshot copies the heard entries under the lock and works out
 * heartbeat loss outside it, from the time passed in.
 */
#include "canopen/NodeMonitor.h"

#include "protocol/FunctionCodes.h"
#include "protocol/NmtProtocol.h"

namespace orvane {

namespace {

// Function codes of the frames a node sends itself.
bool SentByNode(int functionCode)
{
    // Every other function code, such as a master's SDO request, is sent to a node rather than by
    // it, so it does not count as hearing the node.
    switch (functionCode) {
        case kCobEmergency:
        case kCobTpdo1:
        case kCobTpdo2:
        case kCobTpdo3:
        case kCobTpdo4:
        case kCobSdoAnswer:
        case kCobErrorControl:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool HeartbeatOverdue(const NodeStatus& status, NodeStatus::Clock::time_point now)
{
    // Without a measured interval there is nothing to be late against, so a node with at most one
    // timed heartbeat is never overdue.
    if (!status.lastHeartbeat || !status.heartbeatInterval) return false;
    // Example: interval 100 ms, last heartbeat at t; overdue only once now is more than t + 200
    // ms.
    return now - *status.lastHeartbeat > 2 * *status.heartbeatInterval;
}

bool NodeMonitor::OnReceived(const CanFrame& frame, Clock::time_point now)
{
    // Checked first because the command names its target in data byte 1, not in the COB-ID.
    if (frame.cobId == kCobNmt && frame.rtr == 0) {
        // Another master's NMT command.
        OnNmtCommand(frame);
        return false;
    }
    const int node = NodeIdOf(frame.cobId);
    const int function = FunctionCode(frame.cobId);
    // Node 0 is never tracked, and a COB-ID above 0x7FF lies outside the 11-bit range.
    if (node == 0 || frame.cobId > 0x7FF) return false;
    std::lock_guard lock(mutex_);
    Entry& entry = nodes_[static_cast<std::size_t>(node)];
    // A remote frame never marks the node as heard; it can only arm a guard answer.
    if (frame.rtr != 0) {
        // Another master's guard request: the next answer is a guard answer.
        if (function == kCobErrorControl) entry.guardPending = true;
        return false;
    }
    if (!SentByNode(function)) return false;
    entry.heard = true;
    entry.status.nodeId = node;
    entry.status.lastSeen = now;
    ++entry.status.frames;
    // The emergency is counted, and then the frame still reaches the return below, which yields
    // false for it.
    if (function == kCobEmergency) OnEmergency(entry, frame);
    // Only an error-control frame can show two devices; every other heard frame returns false
    // after the bookkeeping above.
    return function == kCobErrorControl && OnErrorControl(entry, frame, now);
}

void NodeMonitor::OnSent(const CanFrame& frame, Clock::time_point)
{
    if (frame.cobId == kCobNmt && frame.rtr == 0) {
        OnNmtCommand(frame);
        return;
    }
    // Of the frames this program sends, only a remote frame on 0x700 + node (a guard request)
    // changes any node's entry.
    if (frame.rtr == 0 || FunctionCode(frame.cobId) != kCobErrorControl || frame.cobId > 0x7FF) return;
    const int node = NodeIdOf(frame.cobId);
    if (node == 0) return;
    std::lock_guard lock(mutex_);
    nodes_[static_cast<std::size_t>(node)].guardPending = true;
}

void NodeMonitor::OnNmtCommand(const CanFrame& frame)
{
    // A command shorter than two bytes carries no node byte and is ignored.
    if (frame.dlc < 2) return;
    const std::size_t node = frame.data[1];
    std::lock_guard lock(mutex_);
    // Entry 0 is skipped because node 0 is never tracked; a node byte of 0 marks all entries
    // 1..127.
    for (std::size_t i = 1; i < nodes_.size(); ++i) {
        if (node == 0 || node == i) nodes_[i].commandSinceChange = true;
    }
}

bool NodeMonitor::OnErrorControl(Entry& entry, const CanFrame& frame, Clock::time_point now)
{
    if (frame.dlc < 1) return false;
    const std::uint8_t data = frame.data[0];
    // A boot-up makes the next guard answer expect toggle 0, drops any pending request and
    // restarts the heartbeat history, so a reboot is never taken as a second device.
    if (data == kNmtStateBootUp) {
        entry.status.state = kNmtStateBootUp;
        entry.status.stateReport = NmtReport::BootUp;
        entry.guardPending = false;
        entry.nextToggle = false;
        entry.heartbeatState.reset();
        entry.stateBefore.reset();
        return false;
    }
    // A pending request makes the frame a guard answer even with toggle 0; bit 7 set marks a guard
    // answer even when no request was seen.
    if (entry.guardPending || (data & kNmtToggleBit) != 0) {
        OnGuardAnswer(entry, data);
        return false;
    }
    return OnHeartbeat(entry, data, now);
}

bool NodeMonitor::OnHeartbeat(Entry& entry, std::uint8_t state, Clock::time_point now)
{
    bool twoDevices = false;
    // Example: heartbeats 5, 127, 5 with no command in between; at 127, stateBefore becomes 5, and
    // at the second 5, stateBefore equals the state, so it reports two devices.
    if (entry.heartbeatState && *entry.heartbeatState != state) {
        // One node changes state only on a command; flipping back without one is a second node.
        twoDevices = entry.stateBefore == state && !entry.commandSinceChange;
        entry.stateBefore = entry.heartbeatState;
        entry.commandSinceChange = false;
    }
    entry.heartbeatState = state;
    NodeStatus& status = entry.status;
    // The gap after heartbeats stopped is no interval.
    if (status.lastHeartbeat && now > *status.lastHeartbeat && !HeartbeatOverdue(status, now))
        status.heartbeatInterval = now - *status.lastHeartbeat;
    // Stamped even when the interval was left as it was, so the next gap is measured from this
    // heartbeat.
    status.lastHeartbeat = now;
    status.state = state;
    status.stateReport = NmtReport::Heartbeat;
    return twoDevices;
}

void NodeMonitor::OnGuardAnswer(Entry& entry, std::uint8_t data)
{
    const bool toggle = (data & kNmtToggleBit) != 0;
    // Example: answers with toggle 0 then 0; after the first, 1 is expected, so the second counts
    // one error and 1 is expected again.
    if (entry.nextToggle && *entry.nextToggle != toggle) ++entry.status.toggleErrors;
    entry.nextToggle = !toggle;
    entry.guardPending = false;
    // The mask drops the toggle bit so the state matches the NMT state constants.
    entry.status.state = static_cast<std::uint8_t>(data & kNmtStateMask);
    entry.status.stateReport = NmtReport::GuardAnswer;
}

void NodeMonitor::OnEmergency(Entry& entry, const CanFrame& frame)
{
    ++entry.status.emergencies;
    // Cleared first, so a short emergency leaves no stale code; it is still counted.
    entry.status.lastEmergency.reset();
    if (frame.dlc < 2) return;
    NodeEmergency emergency;
    // The code is little-endian: data bytes 0x10, 0x81 give 0x8110.
    emergency.code = static_cast<std::uint16_t>(frame.data[0] | frame.data[1] << 8);
    if (frame.dlc >= 3) emergency.errorRegister = frame.data[2];
    entry.status.lastEmergency = emergency;
}

std::vector<NodeStatus> NodeMonitor::Snapshot(Clock::time_point now) const
{
    std::vector<NodeStatus> rows;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : nodes_) {
            // Array order makes the rows ascend by node ID; entries never heard are left out.
            if (entry.heard) rows.push_back(entry.status);
        }
    }
    // Worked out on the copies after the lock is released.
    for (NodeStatus& row : rows) row.heartbeatLost = HeartbeatOverdue(row, now);
    return rows;
}

void NodeMonitor::Clear()
{
    std::lock_guard lock(mutex_);
    // Default entries also clear heard, so the next Snapshot is empty until frames come in.
    nodes_.fill(Entry{});
}

}  // namespace orvane
