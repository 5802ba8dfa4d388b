/*
 * Power-on sends a one-byte boot-up on 0x700 plus the node ID. Each remote request there is
 * answered with pre-operational 0x7F, and bit 0x80 alternates starting clear (0x7F, 0xFF, 0x7F
 * ...).
 */
#include "sim/GuardNode.h"

namespace orvane::sim {

namespace {
constexpr std::uint8_t kPreOperational = 0x7F;
}

void GuardNode::PowerOn(SimTime, NodeOutput& out)
{
    toggle_ = false;
    SimFrame bootUp;
    bootUp.cobId = static_cast<std::uint16_t>(0x700 + nodeId_);
    bootUp.dlc = 1;
    out.Send(bootUp);
}

void GuardNode::OnFrame(const SimFrame& frame, SimTime, NodeOutput& out)
{
    if (!frame.rtr || frame.cobId != 0x700 + nodeId_) return;
    SimFrame answer;
    answer.cobId = frame.cobId;
    answer.dlc = 1;
    answer.data[0] = static_cast<std::uint8_t>((toggle_ ? 0x80 : 0x00) | kPreOperational);
    toggle_ = !toggle_;
    out.Send(answer);
}

}  // namespace orvane::sim
