// A simulated CAN node that plugs into a SimBus.
//
// Nodes are pure protocol logic: frames and time go in, frames come out. A node never touches a
// thread, a clock or a socket; the bus calls it on its own thread, one call at a time, and passes
// the bus time in. That makes nodes deterministic and testable without real waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "sim/SimFrame.h"

namespace orvane::sim {

// Bus time since the bus started.
using SimTime = std::chrono::microseconds;

// Where a node puts the frames it sends. delay postpones the frame by that much bus time
// (used for answer latency).
class NodeOutput {
public:
    virtual ~NodeOutput() = default;
    virtual void Send(const SimFrame& frame, SimTime delay = SimTime{0}) = 0;
};

class SimNode {
public:
    virtual ~SimNode() = default;

    // The node's ID (1..127), used by the bus only for naming.
    virtual int NodeId() const = 0;
    // Bit rate the node runs at; frames reach it only from parties at the same rate.
    virtual int BitRate() const { return 125000; }
    // Power comes on (the bus was opened): typically sends the boot-up message.
    virtual void PowerOn(SimTime now, NodeOutput& out) = 0;
    // Power goes off (the bus is gone): the node hears, sends and schedules nothing until the next
    // PowerOn; what it keeps across (its EEPROM) is its own affair.
    virtual void PowerOff() = 0;
    // A frame seen on the bus (sent by anyone else at the node's bit rate).
    virtual void OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out) = 0;
    // Timed work (heartbeat, event timers, moving signals). The bus calls Tick at or after the time
    // NextWake returned; nullopt means the node has nothing timed to do.
    virtual std::optional<SimTime> NextWake() const { return std::nullopt; }
    virtual void Tick(SimTime /*now*/, NodeOutput& /*out*/) {}
};

}  // namespace orvane::sim
