// What an SDO server serves: the entries of an object dictionary as bytes, so that one server can
// serve the TOVA node's dictionary and any other described one.
//
// Thread rule: an implementation is called by its SdoServer only, on the thread that drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/SdoAbortCode.h"

namespace orvane::sim {

// What a download to an entry may bring, asked before any of its data is taken.
struct SdoWriteLimit {
    // Why the entry cannot be written at all (no object, no sub-index, read-only), or kNone.
    SdoAbortCode abort = SdoAbortCode::kNone;
    // Exactly this many bytes, or (variable) at most this many.
    std::size_t size = 0;
    // Strings and domains: any length up to size.
    bool variable = false;
};

class SdoDictionary {
public:
    virtual ~SdoDictionary() = default;

    // The entry's whole current value (numbers lowest byte first), or why an upload stops.
    virtual SdoAbortCode Read(std::uint16_t index, std::uint8_t sub,
                              std::vector<std::uint8_t>& bytes) const = 0;
    // How many bytes a download to the entry may bring.
    virtual SdoWriteLimit WriteLimit(std::uint16_t index, std::uint8_t sub) const = 0;
    // Takes downloaded bytes (their count already within WriteLimit), or says why not; an entry
    // that refuses keeps its value.
    virtual SdoAbortCode Write(std::uint16_t index, std::uint8_t sub,
                               std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orvane::sim
