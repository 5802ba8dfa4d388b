// The candump log: one frame a line, as "candump -L" writes it and canplayer and log2asc read it.
//
//   (1436509052.249713) can0 123#11223344       base frame, 11-bit id as 3 hex digits
//   (1436509052.249713) can0 1ABCDEF0#1122      extended frame, 29-bit id as 8 hex digits
//   (1436509052.249713) can0 123#R              remote request, DLC 0
//   (1436509052.249713) can0 123#R5             remote request, DLC 5
//   (1436509052.249713) can0 123#1122334455667788_C   classic frame of 8 bytes with DLC 12
//   (1436509052.249713) can0 123##311223344     CAN FD frame; the digit after "##" holds the
//                                                flags (1: bit rate switch, 2: error state)
//   (1436509052.249713) can0 123#11223344 T     newer candump: " R" received, " T" sent
//
// Data bytes may be separated by dots ("11.22.33"). An error frame (the error flag 0x20000000 in an
// 8-digit id) is no frame of the bus: it is read, counted with the lines passed over, and not
// returned. The writer writes upper-case hex as candump does and no direction (canplayer takes the
// line's last field for the frame).
//
// Thread rule: a reader or writer belongs to one thread at a time; the line functions are pure.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "trace/TraceFile.h"

namespace orvane {

class TraceFileInput;
class TraceFileOutput;

// Longest line read; a longer one is passed over whole.
inline constexpr std::size_t kCandumpMaxLine = 512;

enum class CandumpLineKind { Frame, ErrorFrame, Bad };

// Reads one line (without its line end). For a frame, entry gets the frame (portName too) and the
// direction.
CandumpLineKind ParseCandumpLine(std::string_view line, TraceFileEntry& entry);

// The line of a frame, without line end. interfaceName is written when the frame has no port name.
std::string FormatCandumpLine(const CanFrame& frame, std::string_view interfaceName);

// The reader over any input (a file or a buffer in memory).
std::unique_ptr<TraceFileReader> ReadCandumpLog(std::unique_ptr<TraceFileInput> input);
// The writer into output.
std::unique_ptr<TraceFileWriter> WriteCandumpLog(std::unique_ptr<TraceFileOutput> output,
                                                 const std::string& interfaceName);

}  // namespace orvane
