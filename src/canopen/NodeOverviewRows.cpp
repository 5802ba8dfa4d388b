/*
 * Turns NodeStatus snapshots into the Node Overview rows. Each column gets a display text and a
 * numeric sort key, and a missing value's key is -1, so it sorts below every real value. Ages are
 * measured against the now the caller passes, which is on the monitor's clock.
 */
#include "canopen/NodeOverviewRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "canopen/EmergencyCodes.h"
#include "protocol/NmtProtocol.h"

namespace orvane {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

std::string Printf(const char* format, auto... values)
{
    // snprintf cuts any longer text to fit, so the result holds at most 159 characters.
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

const char* ReportName(NmtReport report)
{
    switch (report) {
        case NmtReport::BootUp:
            return "boot-up";
        case NmtReport::Heartbeat:
            return "heartbeat";
        case NmtReport::GuardAnswer:
            return "guard answer";
    }
    // Reached only for a value outside the enum's three.
    return "";
}

std::string StateText(const NodeStatus& node)
{
    if (!node.state) return "-";
    std::string text = NmtStateName(*node.state);
    // The report is left out after a boot-up, since the state name already says "Boot-up".
    if (node.stateReport && *node.stateReport != NmtReport::BootUp)
        text += std::string(" (") + ReportName(*node.stateReport) + ")";
    // Example: one error adds ", 1 toggle error", three add ", 3 toggle errors".
    if (node.toggleErrors == 1) text += ", 1 toggle error";
    if (node.toggleErrors > 1) text += Printf(", %u toggle errors", static_cast<unsigned>(node.toggleErrors));
    return text;
}

std::string LastSeenText(double seconds)
{
    return Printf("%.1f s ago", seconds);
}

std::string HeartbeatText(const NodeStatus& node, bool lost)
{
    // Without a measured interval the text only tells whether any heartbeat was seen.
    if (!node.heartbeatInterval) return node.lastHeartbeat ? "1 heartbeat" : "-";
    const auto ms = duration_cast<milliseconds>(*node.heartbeatInterval).count();
    std::string text = Printf("%lld ms", static_cast<long long>(ms));
    if (lost) text += " - LOST";
    return text;
}

std::string LastEmergencyText(const NodeStatus& node)
{
    if (node.emergencies == 0) return "-";
    // Emergencies were counted, but the last one had fewer than two data bytes.
    if (!node.lastEmergency) return "(too short to hold a code)";
    const NodeEmergency& last = *node.lastEmergency;
    const std::string meaning(EmergencyCodeMeaning(last.code));
    return Printf("0x%04x %s, register 0x%02x", static_cast<unsigned>(last.code), meaning.c_str(),
                  static_cast<unsigned>(last.errorRegister));
}

}  // namespace

const std::array<std::string, kNodeOverviewColumns>& NodeOverviewHeaders()
{
    static const std::array<std::string, kNodeOverviewColumns> headers = {
        "Node ID", "NMT state", "Last seen", "Heartbeat", "Emergencies", "Last emergency"};
    return headers;
}

std::string NmtStateName(std::uint8_t state)
{
    switch (state) {
        case kNmtStateBootUp:
            return "Boot-up";
        case kNmtStateStopped:
            return "Stopped";
        case kNmtStateOperational:
            return "Operational";
        case kNmtStatePreOperational:
            return "Pre-operational";
        default:
            return Printf("Unknown (0x%02x)", static_cast<unsigned>(state));
    }
}

NodeOverviewRow MakeNodeOverviewRow(const NodeStatus& node, NodeStatus::Clock::time_point now)
{
    NodeOverviewRow row;
    row.nodeId = node.nodeId;
    row.heartbeatLost = node.heartbeatLost;
    // A last emergency code of 0 reports "no error", so only a nonzero code or any toggle error
    // marks the row faulty.
    row.faulty = node.toggleErrors > 0 || (node.lastEmergency && node.lastEmergency->code != 0);
    // Clamped at 0, so a lastSeen later than now shows "0.0 s ago" rather than a negative age.
    const double seenAgo = std::max(0.0, duration<double>(now - node.lastSeen).count());
    row.texts = {Printf("%d", node.nodeId),
                 StateText(node),
                 LastSeenText(seenAgo),
                 HeartbeatText(node, node.heartbeatLost),
                 Printf("%u", static_cast<unsigned>(node.emergencies)),
                 LastEmergencyText(node)};
    row.keys[kNodeColumn] = node.nodeId;
    // A node with no state yet sorts as -1, below Boot-up (0).
    row.keys[kStateColumn] = node.state ? *node.state : -1;
    row.keys[kLastSeenColumn] = seenAgo;
    // In milliseconds as a double, e.g. a 250 ms interval gives 250.0; no interval gives -1.
    row.keys[kHeartbeatColumn] =
        node.heartbeatInterval ? duration<double, std::milli>(*node.heartbeatInterval).count() : -1;
    // Sorted by the count itself rather than its text, so 10 sorts after 9.
    row.keys[kEmergencyCountColumn] = node.emergencies;
    // No last emergency sorts as -1, below code 0.
    row.keys[kLastEmergencyColumn] = node.lastEmergency ? node.lastEmergency->code : -1;
    return row;
}

std::vector<NodeOverviewRow> MakeNodeOverviewRows(const std::vector<NodeStatus>& nodes,
                                                  NodeStatus::Clock::time_point now)
{
    std::vector<NodeOverviewRow> rows;
    rows.reserve(nodes.size());
    // One row per status, in the order given.
    for (const NodeStatus& node : nodes) rows.push_back(MakeNodeOverviewRow(node, now));
    return rows;
}

}  // namespace orvane
