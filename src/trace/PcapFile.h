// pcap and pcapng captures of the SocketCAN link type (LINKTYPE_CAN_SOCKETCAN, 227), as Wireshark,
// tshark and candump's peers write them.
//
// A record is a Linux CAN frame: can_id in network byte order with the flags EFF 0x80000000 (29-bit
// id), RTR 0x40000000 (remote request) and ERR 0x20000000 (error frame), then the length, then for
// CAN FD a flags byte (BRS 0x01, ESI 0x02, FDF 0x04 marks an FD frame), two reserved bytes (the
// second: a classic frame's DLC 9..15 when it carries 8 bytes) and the data: 16 bytes for a classic
// frame, 72 for an FD one (a record of 72 bytes is an FD frame even without FDF).
//
// Read: pcap in both byte orders with micro- or nanosecond stamps; pcapng with sections of either
// byte order, any number of interfaces (each with its link type, time resolution if_tsresol and
// offset if_tsoffset, and name if_name, which becomes the frames' port name), Enhanced and Simple
// Packet Blocks (the direction from the EPB flags: outbound is Sent); other blocks, records of
// other link types and error frames are passed over and counted. A block longer than kPcapMaxBlock,
// not a multiple of 4, or whose two lengths differ ends reading with the byte where it starts.
//
// Written: pcapng, little-endian: a section header, one interface per port name (link type 227,
// if_name, if_tsresol 10^-7 = the program's 100 ns tick), and an Enhanced Packet Block per frame
// with the direction in its flags (inbound for Received, outbound for Sent).
//
// Thread rule: a reader or writer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "trace/TraceFile.h"

namespace orvane {

class TraceFileInput;
class TraceFileOutput;

inline constexpr std::uint32_t kLinkTypeCanSocketCan = 227;
// Largest block (pcapng) or record (pcap) read.
inline constexpr std::size_t kPcapMaxBlock = 1024 * 1024;
// Most interfaces a pcapng section may declare.
inline constexpr std::size_t kPcapMaxInterfaces = 4096;

// The reader over any input, whose first bytes are a pcap or pcapng header (format).
std::unique_ptr<TraceFileReader> ReadPcap(std::unique_ptr<TraceFileInput> input, TraceFileFormat format);
// The pcapng writer into output.
std::unique_ptr<TraceFileWriter> WritePcapng(std::unique_ptr<TraceFileOutput> output,
                                             const std::string& interfaceName);

// The link layer of one frame (16 or 72 bytes) into out, which holds at least 72; returns the
// bytes written.
std::size_t PutSocketCanRecord(const CanFrame& frame, std::uint8_t* out);
// Reads a link-layer record; false for an error frame or a record too short for its length.
bool ReadSocketCanRecord(const std::uint8_t* record, std::size_t size, CanFrame& frame);

}  // namespace orvane
