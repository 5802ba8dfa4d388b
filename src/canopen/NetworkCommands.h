// The CANopen master's network commands: NMT, SYNC, node guarding, PDO remote requests, user
// frames and the bus scan. Each sends through the port's transmit path; callers may ignore the
// result (a refused frame is already reported as a notice).
#pragma once

#include <cstdint>

#include "canopen/NodeList.h"
#include "canserver/PortConnection.h"
#include "protocol/NmtProtocol.h"

namespace orvane {

class CanopenConnection;

bool SendSync(PortConnection& port);
// A value outside the five commands sends nothing.
bool SendNmt(PortConnection& port, NmtCommand command, int nodeByte);
// Data frame on base | node with 0..8 bytes (length below 1 or no data: 0; above 8: 8).
bool SendUserFrame(PortConnection& port, int nodeId, int cobIdBase, int length, const std::uint8_t* data);
// Remote request on 0x700 + node.
bool SendNodeGuard(PortConnection& port, int nodeId);
// Remote request on 0x280 + node (pdo 2) or 0x380 + node (pdo 3).
bool SendPdoRequest(PortConnection& port, int pdo, int nodeId);
// SDO uploads of 0x1000 sub 0 to nodes 0..127, back to back, without waiting for answers.
void ScanBus(PortConnection& port);
// The same on a CANopen connection, each request noted in its answer ledger, so that a node ID
// answered by two devices is noticed.
void ScanBus(CanopenConnection& port);

// Node checks of the port window's commands.
inline bool IsValidNodeForNmt(int nodeId)
{
    return nodeId >= kMinNodeId && nodeId <= kMaxNodeId;
}
inline bool IsValidNodeForRtr(int nodeId)
{
    return nodeId >= 1 && nodeId <= kMaxNodeId;
}

}  // namespace orvane
