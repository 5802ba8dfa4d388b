/*
 * Builds a TovaNode for a SimNodeSpec; a firmware of 0 or below keeps TovaConfig's default
 * version, and the seed is the node ID.
 */
#include "sim/SimNodeFactory.h"

#include "sim/TovaNode.h"

namespace orvane::sim {

std::unique_ptr<SimNode> MakeSimNode(const SimNodeSpec& spec)
{
    TovaConfig config;
    config.nodeId = spec.nodeId;
    if (spec.firmware > 0) config.firmwareVersion = spec.firmware;
    config.seed = static_cast<std::uint64_t>(spec.nodeId);
    return std::make_unique<TovaNode>(config);
}

}  // namespace orvane::sim
