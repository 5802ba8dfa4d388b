// A generic simulated CANopen node: any device description (EDS or DCF) served as a node, so that
// the program can be tried against a device without the hardware.
//
// Services:
// - Boot-up (0x700 + node ID, one byte 0) on power-on and after every reset, then pre-operational.
// - NMT to its ID or to all: start, stop, pre-operational, reset node (every value back to its
//   default), reset communication (the values of 0x1000..0x1FFF back to their defaults).
// - An SDO server (SdoServer: expedited, segmented, block) over EdsDictionary in pre-operational
//   and operational; a stopped node answers no SDO and drops a transfer in progress.
// - Heartbeat when the description has 0x1017 sub 0 and its value is not zero; writing it takes
//   effect from that moment.
// - Node guarding: a remote request on 0x700 + node ID is answered with the state and the toggle.
// No PDOs, no emergencies, no storing of parameters.
//
// Thread rule: like every SimNode, called by one bus thread at a time; no locks inside.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dictionary/DeviceDescription.h"
#include "protocol/NmtProtocol.h"
#include "sim/EdsDictionary.h"
#include "sim/NmtState.h"
#include "sim/SdoServer.h"
#include "sim/SimNode.h"

namespace orvane::sim {

struct EdsNodeConfig {
    int nodeId = 1;
    int bitRate = 125000;
    // A delay on every SDO answer.
    SimTime answerLatency{0};
    // SDO answers go out for this node ID instead (0: the node's own).
    int answerAsNode = 0;
    // A hostile SDO server, for trying a client.
    SdoServerFaults sdoFaults;
};

class EdsNode : public SimNode {
public:
    EdsNode(const dictionary::DeviceDescription& description, const EdsNodeConfig& config);
    EdsNode(const EdsNode&) = delete;
    EdsNode& operator=(const EdsNode&) = delete;

    int NodeId() const override { return config_.nodeId; }
    int BitRate() const override { return config_.bitRate; }
    void PowerOn(SimTime now, NodeOutput& out) override;
    void PowerOff() override;
    void OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out) override;
    std::optional<SimTime> NextWake() const override;
    void Tick(SimTime now, NodeOutput& out) override;

    NmtState State() const { return state_; }
    const EdsDictionary& Dictionary() const { return dictionary_; }
    // What the description gave that the node could not take (see EdsDictionary::Warnings).
    const std::vector<std::string>& Warnings() const { return dictionary_.Warnings(); }

private:
    void Boot(SimTime now, EdsResetScope scope, NodeOutput& out);
    void HandleNmt(const SimFrame& frame, SimTime now, NodeOutput& out);
    void HandleGuard(NodeOutput& out);
    void HandleSdo(const SimFrame& frame, SimTime now, NodeOutput& out);
    void AnswerSdo(SimFrame frame, NodeOutput& out);
    void ScheduleHeartbeat(SimTime now);
    SimFrame ErrorControl(std::uint8_t state) const;

    EdsNodeConfig config_;
    EdsDictionary dictionary_;
    SdoServer sdo_;
    NmtState state_ = NmtState::kInitialising;
    bool powered_ = false;
    bool toggle_ = false;  // node guarding
    std::optional<SimTime> nextHeartbeat_;
};

}  // namespace orvane::sim
