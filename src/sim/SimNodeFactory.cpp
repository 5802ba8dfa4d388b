#include "sim/SimNodeFactory.h"

#include "sim/GuardNode.h"

namespace orvane::sim {

std::unique_ptr<SimNode> MakeSimNode(const SimNodeSpec& spec) { return std::make_unique<GuardNode>(spec.nodeId); }

}  // namespace orvane::sim
