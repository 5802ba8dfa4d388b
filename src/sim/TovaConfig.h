// Construction parameters of a simulated TOVA node, fault injection included.
//
// Firmware versions for the default simulated buses: one node with version 42 (text "V142": the
// configuration window reads the build digits of 0x100A sub 1 and the serial number 0x3100 and
// enables the delta-change and limit store groups) and one with version 36 (text "V136": no build
// digits, no serial number entry). Versions 37 to 41 have a serial number but no build digits.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "sim/SdoServer.h"
#include "sim/SimNode.h"

namespace orvane::sim {

struct TovaFaults {
    // Every answer (SDO and node guarding) goes out this much bus time after the request.
    SimTime answerLatency{0};
    // Every n-th answer is lost (1 = all of them, 0 = off). The request still takes effect.
    int dropEveryNth = 0;
    // Probability (0 to 1) that an answer is lost, drawn from a generator seeded by the node's seed.
    double dropProbability = 0.0;
    // Requests (upload or download) for these (index, sub-index) entries are answered with the given
    // abort code and have no effect.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::uint32_t> abortOn;
    // Uploads of these (index, sub-index) entries are answered with this value in this many bytes
    // (1 to 4, size indicated), whatever the entry holds or its range allows: a node whose answers
    // leave what its entries document. Downloads are served as usual.
    struct ForcedAnswer {
        std::uint32_t value = 0;
        int size = 4;
    };
    std::map<std::pair<std::uint16_t, std::uint8_t>, ForcedAnswer> answerOn;
    // Segmented and block transfers that break the protocol (see SdoServerFaults).
    SdoServerFaults transfers;
    // SDO answers go out on 0x580 + this node ID instead of the node's own (0 = off).
    int answerAsNode = 0;
    // The node sends nothing at all: no boot-up, no answers, no heartbeat, no PDOs.
    bool silent = false;
    // Analog inputs (0 to 63) with a broken wire. At its next scan the node reports each newly
    // broken one with an emergency 0x5000 (device hardware; error register bit 0, byte 3 the
    // channel), and sends the error reset 0x0000 once none is left. After a reset it reports
    // them again.
    std::set<int> brokenChannels;
};

struct TovaConfig {
    int nodeId = 5;
    int bitRate = 125000;
    // Version number 0 to 99; the software version text is "V1" followed by it in two digits.
    int firmwareVersion = 42;
    // The four digit characters of 0x100A sub 1 (present only for versions above 41).
    std::string buildDigits = "0123";
    // Four characters of 0x3100 (present only for versions above 36); empty gives "S" followed by the
    // node ID in three digits.
    std::string serialNumber;
    // Seed of the moving input signals and of the random answer losses.
    std::uint64_t seed = 1;
    TovaFaults faults;
};

}  // namespace orvane::sim
