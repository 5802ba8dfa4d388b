// Storing parameters in a node's non-volatile memory and restoring its defaults: the objects and the
// signatures written to them, as every CANopen node has them.
//
// Thread rule: constants only.
#pragma once

#include <cstdint>

namespace orvane {

// Store (0x1010) and restore defaults (0x1011), each by parameter group in its sub-indices.
inline constexpr std::uint16_t kStoreParameters = 0x1010;
inline constexpr std::uint16_t kRestoreDefaults = 0x1011;
// The values that ask for it: "save" and "load", lowest byte first.
inline constexpr std::uint32_t kSaveSignature = 0x65766173;
inline constexpr std::uint32_t kLoadSignature = 0x64616F6C;

}  // namespace orvane
