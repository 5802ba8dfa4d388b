// The Trace window's filter fields as text, read into a TraceFilter.
//
// Node IDs: decimal numbers 1..127 and ranges, separated by commas or blanks:
//   "5, 6, 10-12" -> nodes 5, 6, 10, 11, 12;  "" -> any node.
// Identifiers: hexadecimal (with or without "0x"), single, ranges "low-high" or masks "code/mask",
// up to 1fffffff, separated by commas or blanks:
//   "180-1ff, 0x700/0x780" -> 0x180..0x1ff, and every identifier whose bits under 0x780 are 0x700;
//   "705" -> 0x705 alone;  "" -> any identifier.
// A part that cannot be read makes the whole text refused, naming that part (nothing is applied).
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trace/TraceFilter.h"

namespace orvane {

// The services of the checkable list, in order, with their names.
struct TraceServiceName {
    std::uint32_t bit;
    std::string_view name;
};
inline constexpr std::array<TraceServiceName, 13> kTraceServiceNames = {{
    {kServiceNmt, "NMT"},
    {kServiceSync, "SYNC"},
    {kServiceEmcy, "EMCY"},
    {kServiceTime, "TIME"},
    {kServicePdo1, "PDO 1"},
    {kServicePdo2, "PDO 2"},
    {kServicePdo3, "PDO 3"},
    {kServicePdo4, "PDO 4"},
    {kServiceSdo, "SDO"},
    {kServiceErrorControl, "Heartbeat/Guarding"},
    {kServiceLss, "LSS"},
    {kServiceOther, "Other"},
    {kServiceLayer2, "Layer 2"},
}};

// What was read, or the part that could not be (empty on success).
struct NodeListResult {
    std::bitset<128> nodes;
    std::string badPart;
};
NodeListResult ParseNodeList(std::string_view text);

struct IdListResult {
    std::vector<IdRange> ranges;
    std::vector<IdMask> masks;
    std::string badPart;
};
IdListResult ParseIdList(std::string_view text);

// The filter fields of the window.
struct TraceFilterFields {
    std::string nodes;
    std::uint32_t services = 0;
    std::string identifiers;
    std::uint32_t kinds = kKindAll;
    std::string textContains;
    int textFormat = 0;
};
struct TraceFilterReading {
    TraceFilter filter;
    // Empty when the fields were read; else why not, naming the field and its bad part
    // ("Node IDs: \"200\" is not a node ID (1 to 127)").
    std::string error;
};
TraceFilterReading ReadTraceFilter(const TraceFilterFields& fields);

}  // namespace orvane
