// What the port window's "Node IDs:" box tells about a node's identity, as the tip of its entry:
//
//   TOVA analog I/O node
//   Vendor ID 0x000003A7, product code 0x00000401, revision 0x0001002A, serial number 0x5A4E0005
//   EDS file: /home/me/eds/tova-analog-io.eds (for a newer revision)
//
// The first line is the matched file's product name (left out without a match or a name); the
// last line says which file describes the node and how it matched, or why no file does. A node
// whose identity could not be read shows "Identity (0x1018) not read: " and the reason.
//
// The header names the identities without their definition, so that a window that shows the tip
// needs nothing of the dictionary readout.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <chrono>
#include <string>

namespace orvane {

class NodeIdentities;
struct NodeIdentification;

// timeout: the SDO time-out of the port, named in the reason of a read that timed out.
std::string NodeIdentityTip(const NodeIdentification& identification, std::chrono::milliseconds timeout);
// The tip of node as identities know it; empty when nothing is known of it (or there are none).
std::string NodeIdentityTip(const NodeIdentities* identities, int node, std::chrono::milliseconds timeout);

}  // namespace orvane
