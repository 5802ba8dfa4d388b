// Expedited SDO frames: command bytes, field positions and the little-endian value.
//
// Every SDO frame has 8 data bytes: the command byte, the index (low byte first), the sub-index
// and up to 4 value bytes.
//
// Thread rule: constants and pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

inline constexpr int kSdoFrameLength = 8;
inline constexpr std::size_t kSdoCommand = 0;
inline constexpr std::size_t kSdoIndexLow = 1;
inline constexpr std::size_t kSdoIndexHigh = 2;
inline constexpr std::size_t kSdoSubIndex = 3;
inline constexpr std::size_t kSdoValue = 4;

// Client commands.
inline constexpr std::uint8_t kSdoUploadRequest = 0x40;
inline constexpr std::uint8_t kSdoDownloadUnsized = 0x22;  // expedited, size not indicated
inline constexpr std::uint8_t kSdoDownloadSized = 0x23;    // expedited, size in bits 2-3
// Server answers (upper three bits) and the abort command of both sides.
inline constexpr std::uint8_t kSdoCommandClassMask = 0xE0;
inline constexpr std::uint8_t kSdoUploadAnswer = 0x40;
inline constexpr std::uint8_t kSdoDownloadConfirm = 0x60;
inline constexpr std::uint8_t kSdoAbort = 0x80;

constexpr bool IsSdoAbort(std::uint8_t command)
{
    return (command & kSdoCommandClassMask) == kSdoAbort;
}
constexpr bool IsSdoDownloadConfirm(std::uint8_t command)
{
    return (command & kSdoCommandClassMask) == kSdoDownloadConfirm;
}
constexpr bool IsSdoUploadAnswer(std::uint8_t command)
{
    return (command & kSdoCommandClassMask) == kSdoUploadAnswer;
}
// Bits of an upload answer's command byte: the value is in the frame (expedited), and its size is
// given in bits 2-3. An upload answer without the expedited bit opens a segmented transfer (0x41
// announces the length in bytes 4 to 7, 0x40 does not).
inline constexpr std::uint8_t kSdoExpeditedBit = 0x02;
inline constexpr std::uint8_t kSdoSizeIndicatedBit = 0x01;
constexpr bool IsSdoExpeditedUpload(std::uint8_t command)
{
    return IsSdoUploadAnswer(command) && (command & kSdoExpeditedBit) != 0;
}
constexpr bool IsSdoSegmentedUpload(std::uint8_t command)
{
    return IsSdoUploadAnswer(command) && (command & kSdoExpeditedBit) == 0;
}
// Client commands that open a transfer (an upload or a download request).
inline constexpr std::uint8_t kSdoDownloadRequestClass = 0x20;
constexpr bool IsSdoTransferRequest(std::uint8_t command)
{
    const std::uint8_t kind = command & kSdoCommandClassMask;
    return kind == kSdoUploadRequest || kind == kSdoDownloadRequestClass;
}

// Command byte of an expedited download of size bytes (1..4; 0 counts as 4).
constexpr std::uint8_t SdoDownloadCommand(int size, bool indicateSize)
{
    if (!indicateSize) return kSdoDownloadUnsized;
    return static_cast<std::uint8_t>(kSdoDownloadSized | ((((4 - size) % 4 + 4) % 4) << 2));
}
// Value size of an expedited upload answer from its command byte; without the size indicated the
// value fills all 4 bytes.
constexpr int SdoUploadSize(std::uint8_t command)
{
    if ((command & kSdoSizeIndicatedBit) == 0) return 4;
    return 4 - ((command >> 2) & 3);
}

constexpr std::array<std::uint8_t, 4> PackLittleEndian(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
            static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>((value >> 24) & 0xFF)};
}
// The value of the first size bytes (1..4), lowest byte first.
constexpr std::uint32_t UnpackLittleEndian(const std::uint8_t* bytes, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace orvane
