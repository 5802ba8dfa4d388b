/*
 * Computes the block-transfer CRC byte by byte from a 256-entry table built at compile time; each
 * entry holds the result of the eight shift-and-XOR steps for one byte.
 */
#include "protocol/SdoBlockCrc.h"

#include <array>

namespace orvane {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[static_cast<std::size_t>(byte)] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

// Passing a previous result continues it, so SdoBlockCrc(b, SdoBlockCrc(a)) equals the CRC of a
// then b; empty data returns crc unchanged.
std::uint16_t SdoBlockCrc(std::span<const std::uint8_t> data, std::uint16_t crc)
{
    for (const std::uint8_t byte : data)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
}

}  // namespace orvane
