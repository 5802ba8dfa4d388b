// The command line of orvane-simnode, read into its options, and its help text.
//
//   orvane-simnode [--plugin NAME] [--device NAME] [--eds FILE] [--node ID[:VERSION]]...
//                  [--bitrate N] [--seed N] [--latency MS] [--sdo-fault NAME]... [--answer-as ID]
//
// Options are "--name value" or "--name=value"; each but --node and --sdo-fault at most once (each
// fault name at most once). Numbers are read
// whole (decimal, or hexadecimal with "0x"): "abc", "12abc" or a number outside its range is a
// usage error, never another number. The virtualcan plugin has the devices can0 and can1 only
// (each may follow the URL of its server: "tcp://127.0.0.1:35468/can1"). With --eds every node is a
// generic node of that file: --node then takes the node ID only, and --seed is refused.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/SdoServer.h"

namespace orvane::sim {

struct SimNodeNode {
    int nodeId = 5;
    int firmwareVersion = 42;
    bool operator==(const SimNodeNode&) const = default;
};

struct SimNodeOptions {
    bool help = false;
    bool version = false;
    std::string plugin = "virtualcan";
    std::string device = "can0";
    std::string eds;                 // the EDS or DCF of generic nodes; empty: TOVA nodes
    std::vector<SimNodeNode> nodes;  // node 5 when none is given
    int bitRate = 125000;
    std::uint64_t seed = 1;
    int latencyMs = 0;
    SdoServerFaults sdoFaults;
    int answerAsNode = 0;  // 0: each node answers for itself
};

// The names of the SDO faults (--sdo-fault), and the faults that are on, by name, in that order.
std::vector<std::string_view> SdoFaultNames();
std::vector<std::string_view> SdoFaultsOn(const SdoServerFaults& faults);

struct SimNodeUsageError {
    std::string text;
};

std::variant<SimNodeOptions, SimNodeUsageError> ParseSimNodeArguments(const std::vector<std::string>& args);

std::string SimNodeHelp();
std::string_view SimNodeUsageLine();

}  // namespace orvane::sim
