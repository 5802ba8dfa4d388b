// One simulated node on a simulated bus: its node ID and the firmware version it reports.
//
// Thread rule: a plain value.
#pragma once

namespace orvane {

struct SimNodeSpec {
    int nodeId = 0;
    int firmware = 0;
    friend bool operator==(const SimNodeSpec&, const SimNodeSpec&) = default;
};

}  // namespace orvane
