// The entries of the simulated TOVA node that hold bytes rather than a number of 1 to 4 bytes: the
// device name (0x1008), the hardware version (0x1009) and a data block (a DOMAIN) for trying
// segmented and block transfers.
//
// The data block starts with a fixed pattern of kDataBlockSize bytes; a download of 0 to
// kDataBlockSize bytes replaces it. It lives in RAM only (nothing of it is stored) and is kept across
// resets of the node; a node built anew starts with the pattern again.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane::sim {

inline constexpr std::uint16_t kDeviceNameIndex = 0x1008;
inline constexpr std::uint16_t kHardwareVersionIndex = 0x1009;
inline constexpr std::string_view kTovaDeviceName = "TOVA analog I/O node";
inline constexpr std::string_view kTovaHardwareVersion = "PCB 3.1-C";
// Manufacturer-specific index the TOVA map leaves free.
inline constexpr std::uint16_t kDataBlockIndex = 0x2F00;
inline constexpr std::size_t kDataBlockSize = 2048;

struct TovaByteObject {
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
    bool writable = false;
    std::size_t maxSize = 0;
    std::vector<std::uint8_t> value;
};

// The data block's starting content: byte i is (i * 7 + i / 256) modulo 256.
std::vector<std::uint8_t> TovaDataBlockPattern();
std::vector<TovaByteObject> TovaByteObjectLayout();

}  // namespace orvane::sim
