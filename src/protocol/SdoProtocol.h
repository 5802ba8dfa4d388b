// SDO frames: command bytes and classes, field positions, the little-endian value and the request
// frame.
//
// Every SDO frame has 8 data bytes: the command byte, the index (low byte first), the sub-index
// and up to 4 value bytes (a segment carries up to 7 bytes after its command byte instead).
//
// Thread rule: constants and pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/FunctionCodes.h"
#include "traffic/CanFrame.h"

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
// Command classes of the segments: the client's download segment and upload segment request, the
// server's upload segment and download segment answer.
inline constexpr std::uint8_t kSdoClientDownloadSegment = 0x00;
inline constexpr std::uint8_t kSdoClientUploadSegment = 0x60;
inline constexpr std::uint8_t kSdoServerUploadSegment = 0x00;
inline constexpr std::uint8_t kSdoServerDownloadSegment = 0x20;

constexpr std::uint8_t SdoCommandClass(std::uint8_t command)
{
    return command & kSdoCommandClassMask;
}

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

// A request frame of the client to node nodeId: command, index, sub-index and 4 value bytes.
inline CanFrame SdoRequestFrame(int nodeId, std::uint8_t command, int index, int subIndex,
                                const std::array<std::uint8_t, 4>& value = {})
{
    CanFrame request;
    request.cobId = static_cast<std::uint16_t>(kCobSdoRequest + nodeId);
    request.dlc = kSdoFrameLength;
    request.data = {command,
                    static_cast<std::uint8_t>(index & 0xFF),
                    static_cast<std::uint8_t>((index >> 8) & 0xFF),
                    static_cast<std::uint8_t>(subIndex & 0xFF),
                    value[0],
                    value[1],
                    value[2],
                    value[3]};
    return request;
}
// The expedited download of the low size bytes (1, 2 or 4) of value, its size indicated.
inline CanFrame SdoDownloadFrame(int nodeId, int index, int subIndex, std::uint32_t value, int size)
{
    return SdoRequestFrame(nodeId, SdoDownloadCommand(size, true), index, subIndex, PackLittleEndian(value));
}

}  // namespace orvane
