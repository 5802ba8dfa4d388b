// Frames of the SDO transfers beyond the expedited one: segmented upload and download, and block
// upload and download.
//
// Segmented: the initiate frames carry the index and sub-index and, when bit 0 says so, the whole
// length in bytes 4 to 7; each segment then carries up to 7 bytes after its command byte, whose
// bit 4 is the toggle (0 in the first segment, alternating after), bits 3-1 the number of bytes at
// the end that hold no data, and bit 0 marks the last segment. Every segment is answered.
//
// Block: after the initiate exchange (block size 1..127 segments, CRC support, length), the sender
// sends up to a block of segments without answers, each with its sequence number 1..127 in bits 6-0
// and bit 7 on the last segment of the transfer; the receiver acknowledges the last sequence number
// it took in order and names the next block size; the sender goes on after that segment. The end
// frame says how many bytes of the last segment hold no data (bits 4-2) and carries the CRC-16 of
// the whole data (see SdoBlockCrc).
//
// Thread rule: constants and pure functions.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/SdoProtocol.h"

namespace orvane {

// Largest length a transfer can announce (bytes 4 to 7).
inline constexpr std::uint64_t kSdoMaxAnnouncedLength = 0xFFFFFFFFu;
// Data bytes of one segment.
inline constexpr int kSdoSegmentData = 7;

// --- Segmented transfer ---------------------------------------------------------------------

// Client: initiate a segmented download (0x21 with the length, 0x20 without).
inline constexpr std::uint8_t kSdoInitiateDownloadSegmented = 0x20;
// Bits of a segment's command byte.
inline constexpr std::uint8_t kSdoToggleBit = 0x10;
inline constexpr std::uint8_t kSdoLastSegmentBit = 0x01;

// Client download segment carrying count (1..7) bytes; last marks the end of the data.
constexpr std::uint8_t SdoDownloadSegmentCommand(bool toggle, int count, bool last)
{
    return static_cast<std::uint8_t>(kSdoClientDownloadSegment | (toggle ? kSdoToggleBit : 0) |
                                     ((kSdoSegmentData - count) << 1) | (last ? kSdoLastSegmentBit : 0));
}
// Client upload segment request.
constexpr std::uint8_t SdoUploadSegmentRequest(bool toggle)
{
    return static_cast<std::uint8_t>(kSdoClientUploadSegment | (toggle ? kSdoToggleBit : 0));
}
// Server upload segment carrying count (0..7) bytes.
constexpr std::uint8_t SdoUploadSegmentCommand(bool toggle, int count, bool last)
{
    return static_cast<std::uint8_t>(kSdoServerUploadSegment | (toggle ? kSdoToggleBit : 0) |
                                     ((kSdoSegmentData - count) << 1) | (last ? kSdoLastSegmentBit : 0));
}
// Server answer to a download segment.
constexpr std::uint8_t SdoDownloadSegmentAnswer(bool toggle)
{
    return static_cast<std::uint8_t>(kSdoServerDownloadSegment | (toggle ? kSdoToggleBit : 0));
}
constexpr bool SdoSegmentToggle(std::uint8_t command)
{
    return (command & kSdoToggleBit) != 0;
}
constexpr bool SdoSegmentIsLast(std::uint8_t command)
{
    return (command & kSdoLastSegmentBit) != 0;
}
// Data bytes of a segment (upload or download), from its command byte.
constexpr int SdoSegmentCount(std::uint8_t command)
{
    return kSdoSegmentData - ((command >> 1) & 7);
}

// --- Block transfer -------------------------------------------------------------------------

inline constexpr int kSdoMaxBlockSize = 127;
inline constexpr std::uint8_t kSdoBlockCrcBit = 0x04;       // CRC supported (initiate frames)
inline constexpr std::uint8_t kSdoBlockSizeBit = 0x02;      // length indicated (initiate frames)
inline constexpr std::uint8_t kSdoBlockLastSegment = 0x80;  // bit 7 of a block segment
inline constexpr std::uint8_t kSdoBlockSequenceMask = 0x7F;

// Client block upload commands (class 0xA0) and the server's block upload answers (class 0xC0).
inline constexpr std::uint8_t kSdoBlockUploadClass = 0xA0;
inline constexpr std::uint8_t kSdoBlockUploadInitiate =
    0xA0;  // | kSdoBlockCrcBit; byte 4 block size, 5 switch
inline constexpr std::uint8_t kSdoBlockUploadEndAnswer = 0xA1;
inline constexpr std::uint8_t kSdoBlockUploadAck = 0xA2;  // byte 1 last sequence, byte 2 next block size
inline constexpr std::uint8_t kSdoBlockUploadStart = 0xA3;
inline constexpr std::uint8_t kSdoServerBlockUploadClass = 0xC0;
inline constexpr std::uint8_t kSdoServerBlockUploadInitiate = 0xC0;  // | crc, size bits; bytes 4-7 length
inline constexpr std::uint8_t kSdoServerBlockUploadEnd = 0xC1;       // | (unused << 2); bytes 1-2 CRC

// Client block download commands (class 0xC0) and the server's block download answers (class 0xA0).
inline constexpr std::uint8_t kSdoBlockDownloadClass = 0xC0;
inline constexpr std::uint8_t kSdoBlockDownloadInitiate = 0xC0;  // | crc, size bits; bytes 4-7 length
inline constexpr std::uint8_t kSdoBlockDownloadEnd = 0xC1;       // | (unused << 2); bytes 1-2 CRC
inline constexpr std::uint8_t kSdoServerBlockDownloadClass = 0xA0;
inline constexpr std::uint8_t kSdoServerBlockDownloadInitiate = 0xA0;  // | crc; byte 4 block size
inline constexpr std::uint8_t kSdoServerBlockDownloadEnd = 0xA1;
inline constexpr std::uint8_t kSdoServerBlockDownloadAck = 0xA2;  // byte 1 last sequence, byte 2 next size

// The sub-command of a block frame (bits 1-0 of the command byte), and the unused bytes of the last
// segment named in an end frame (bits 4-2).
constexpr int SdoBlockSubCommand(std::uint8_t command)
{
    return command & 0x03;
}
constexpr std::uint8_t SdoBlockEndCommand(std::uint8_t classEnd, int unused)
{
    return static_cast<std::uint8_t>(classEnd | ((unused & 7) << 2));
}
constexpr int SdoBlockEndUnused(std::uint8_t command)
{
    return (command >> 2) & 7;
}
constexpr std::uint8_t SdoBlockSegmentCommand(int sequence, bool last)
{
    return static_cast<std::uint8_t>((sequence & kSdoBlockSequenceMask) | (last ? kSdoBlockLastSegment : 0));
}

// --- Bytes 4 to 7 ---------------------------------------------------------------------------

constexpr std::uint32_t SdoAnnouncedLength(std::span<const std::uint8_t, 8> data)
{
    return UnpackLittleEndian(data.data() + kSdoValue, 4);
}

// The index of an SDO frame's multiplexer.
constexpr int SdoIndexOf(std::span<const std::uint8_t, 8> data)
{
    return data[kSdoIndexLow] | (data[kSdoIndexHigh] << 8);
}

}  // namespace orvane
