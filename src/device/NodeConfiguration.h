// What a node configuration file holds for one TOVA node: its identity when it was read, and one
// value for each entry of ConfigEntries() (nothing: the file does not hold the entry, and an import
// leaves it as it is in the node).
//
// Thread rule: plain data.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct NodeConfigIdentity {
    std::optional<int> nodeId;
    std::optional<std::string> firmware;  // "V142-0123"
    std::optional<std::string> serial;    // four characters
    std::optional<int> dacChannels;       // "Number of DAC Channels:" (read only)
    std::optional<std::chrono::sys_seconds> readAt;
    bool operator==(const NodeConfigIdentity&) const = default;
};

struct NodeConfiguration {
    NodeConfigIdentity identity;
    std::vector<std::optional<std::int32_t>> values;  // one per ConfigEntries()

    // Every entry not held.
    static NodeConfiguration Empty();
    bool operator==(const NodeConfiguration&) const = default;
};

}  // namespace orvane
