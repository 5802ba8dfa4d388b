// The simplest CANopen node: it boots (boot-up message on power-on) and answers node guarding.
// It stays pre-operational; the full TOVA node lives in TovaNode.
#pragma once

#include "sim/SimNode.h"

namespace orvane::sim {

class GuardNode : public SimNode {
public:
    explicit GuardNode(int nodeId) : nodeId_(nodeId) {}

    int NodeId() const override { return nodeId_; }
    void PowerOn(SimTime now, NodeOutput& out) override;
    void OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out) override;

private:
    int nodeId_;
    bool toggle_ = false;
};

}  // namespace orvane::sim
