// Builds the simulated node a settings entry describes.
#pragma once

#include <memory>

#include "sim/SimNode.h"
#include "sim/SimNodeSpec.h"

namespace orvane::sim {

std::unique_ptr<SimNode> MakeSimNode(const SimNodeSpec& spec);

}  // namespace orvane::sim
