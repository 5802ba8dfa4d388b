// The bit rates a port opens its bus at: the "Interface" > "Set Bitrate" entries with their texts,
// which entry carries the check mark for a bit-rate text, and the rates the command-line tool
// takes.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

struct BitRateEntry {
    std::string_view menuText;  // "125 kbit/s"
    std::string_view rate;      // "125000"
};

inline constexpr std::array<BitRateEntry, 4> kBitRateEntries = {{
    {"50 kbit/s", "50000"},
    {"125 kbit/s", "125000"},
    {"250 kbit/s", "250000"},
    {"500 kbit/s", "500000"},
}};

inline constexpr std::string_view kDefaultBitRate = "125000";

// Index of the entry whose rate equals the text exactly; nothing for any other text.
std::optional<int> BitRateEntryIndex(std::string_view rate);

}  // namespace orvane
