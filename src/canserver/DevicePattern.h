// Device names built from a port name, for adapters whose plugin names its devices differently from
// the card table's ports.
//
// Thread rule: a pure function; safe from any thread.
#pragma once

#include <string>

namespace orvane {

// Replaces every "{port}" with the port name and every "{number}" with the trailing decimal digits
// of the port name ("" when it ends in none). Other text, braces included, is copied unchanged.
// Examples with port "can1": "{port}" -> "can1", "vcan{number}" -> "vcan1",
// "tcp://127.0.0.1:35468/{port}" -> "tcp://127.0.0.1:35468/can1".
std::string ExpandDevicePattern(const std::string& pattern, const std::string& portName);

}  // namespace orvane
