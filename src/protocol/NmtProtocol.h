// Network management: the NMT command bytes and the state byte of a heartbeat, a boot-up or a
// node-guarding answer (the state in the low seven bits, the guarding toggle in the top bit).
//
// Thread rule: constants.
#pragma once

#include <cstdint>

namespace orvane {

enum class NmtCommand : std::uint8_t {
    Start = 0x01,
    Stop = 0x02,
    Reset = 0x81,
    PreOperational = 0x80,
    ResetCommunication = 0x82,
};

inline constexpr std::uint8_t kNmtToggleBit = 0x80;
inline constexpr std::uint8_t kNmtStateMask = 0x7F;
inline constexpr std::uint8_t kNmtStateBootUp = 0x00;
inline constexpr std::uint8_t kNmtStateStopped = 0x04;
inline constexpr std::uint8_t kNmtStateOperational = 0x05;
inline constexpr std::uint8_t kNmtStatePreOperational = 0x7F;

}  // namespace orvane
