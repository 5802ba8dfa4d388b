// The rows of the "Node Overview" window: the texts of each column for one node and the keys the
// table sorts them by.
//
// Thread rule: pure functions.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "canopen/NodeMonitor.h"

namespace orvane {

enum NodeOverviewColumn {
    kNodeColumn,
    kStateColumn,
    kLastSeenColumn,
    kHeartbeatColumn,
    kEmergencyCountColumn,
    kLastEmergencyColumn,
    kNodeOverviewColumns
};

// "Node ID", "NMT state", "Last seen", "Heartbeat", "Emergencies", "Last emergency".
const std::array<std::string, kNodeOverviewColumns>& NodeOverviewHeaders();

struct NodeOverviewRow {
    int nodeId = 0;
    std::array<std::string, kNodeOverviewColumns> texts;
    // Sort keys per column: numbers where the column shows one, else the text's order.
    std::array<double, kNodeOverviewColumns> keys{};
    // Heartbeats it used to send are overdue.
    bool heartbeatLost = false;
    // The node reported a fault: toggle errors, or an emergency other than "no error" last.
    bool faulty = false;
};

// "Operational", "Pre-operational", "Stopped", "Boot-up", "Unknown (0x12)".
std::string NmtStateName(std::uint8_t state);

// node: its status; now: the monitor's clock now.
NodeOverviewRow MakeNodeOverviewRow(const NodeStatus& node, NodeStatus::Clock::time_point now);
std::vector<NodeOverviewRow> MakeNodeOverviewRows(const std::vector<NodeStatus>& nodes,
                                                  NodeStatus::Clock::time_point now);

}  // namespace orvane
