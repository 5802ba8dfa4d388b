// What the bus tells about each node that sends on it: its NMT state as last reported (boot-up,
// heartbeat or node-guarding answer, the toggle bit of the answers checked), when it was last
// heard, the interval of its heartbeats and whether they stopped, and its emergencies.
//
// Heard means a frame the node itself sends: emergency, transmit PDO, SDO answer, boot-up,
// heartbeat or guard answer (0x080, 0x180, 0x280, 0x380, 0x480, 0x580, 0x700 + node, node 1 to
// 127, not remote). A frame on 0x700 + node is a guard answer when a guard request (a remote
// frame on 0x700 + node, sent by this program or seen from another master) awaits its answer, or
// when its toggle bit (bit 7) is set; otherwise it is a heartbeat, or a boot-up when it holds 0.
// Guard answers must alternate their toggle bit, starting with 0 after a boot-up; each answer
// that does not is counted as a toggle error. Heartbeats are overdue, and the node marked as having
// lost them, once twice the last measured interval passed without one.
//
// Two devices sharing one node ID show as heartbeats that flip back to the state before the last
// change (A, B, A) with no NMT command for that node in between; a boot-up starts the history anew.
// OnReceived says so the moment it happens.
//
// Thread rule: OnReceived and OnSent run on the CAN server's callback threads and on the sending
// threads, Snapshot and Clear on any thread; mutex_ guards nodes_ and is held only to update or copy
// the 128 entries, never while calling out. Time is passed in, so tests need no clock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "traffic/CanFrame.h"

namespace orvane {

// How a node's NMT state was last reported.
enum class NmtReport { BootUp, Heartbeat, GuardAnswer };

struct NodeEmergency {
    std::uint16_t code = 0;
    std::uint8_t errorRegister = 0;
};

// One node as last heard; times on the monitor's clock.
struct NodeStatus {
    using Clock = std::chrono::steady_clock;

    int nodeId = 0;
    Clock::time_point lastSeen{};
    std::uint64_t frames = 0;
    // State byte without the toggle bit (0 boot-up, 4 stopped, 5 operational, 127 pre-operational).
    std::optional<std::uint8_t> state;
    std::optional<NmtReport> stateReport;
    std::uint32_t toggleErrors = 0;
    std::optional<Clock::time_point> lastHeartbeat;
    std::optional<Clock::duration> heartbeatInterval;
    bool heartbeatLost = false;
    std::uint32_t emergencies = 0;
    // None before the first emergency, and when the last one was too short to hold a code.
    std::optional<NodeEmergency> lastEmergency;
};

class NodeMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // A frame received at now. True when it shows that two devices share the sending node's ID.
    bool OnReceived(const CanFrame& frame, Clock::time_point now);
    // A frame this program sent at now (only guard requests and NMT commands matter).
    void OnSent(const CanFrame& frame, Clock::time_point now);
    // The nodes heard so far, ascending by node ID, with heartbeatLost worked out for now.
    std::vector<NodeStatus> Snapshot(Clock::time_point now) const;
    // Forgets every node.
    void Clear();

private:
    struct Entry {
        NodeStatus status;
        bool heard = false;
        bool guardPending = false;
        // Toggle bit the next guard answer must carry; none until one is known.
        std::optional<bool> nextToggle;
        // The heartbeat state since the last boot-up, the one before its last change, and whether
        // an NMT command for the node was seen since that change.
        std::optional<std::uint8_t> heartbeatState;
        std::optional<std::uint8_t> stateBefore;
        bool commandSinceChange = false;
    };

    // True when the frame shows two devices.
    bool OnErrorControl(Entry& entry, const CanFrame& frame, Clock::time_point now);
    bool OnHeartbeat(Entry& entry, std::uint8_t state, Clock::time_point now);
    // An NMT command (sent or heard) for the node in byte 1 of frame, 0 meaning all.
    void OnNmtCommand(const CanFrame& frame);
    void OnGuardAnswer(Entry& entry, std::uint8_t data);
    static void OnEmergency(Entry& entry, const CanFrame& frame);

    mutable std::mutex mutex_;
    std::array<Entry, 128> nodes_{};  // guarded by mutex_
};

// Whether heartbeats last measured at interval are overdue at now (twice the interval passed).
bool HeartbeatOverdue(const NodeStatus& status, NodeStatus::Clock::time_point now);

}  // namespace orvane
