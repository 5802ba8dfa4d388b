// The texts of a Trace window's row: its time in the chosen mode, direction, identifier, DLC, data
// bytes, decoded text, and the whole row as one line for copying.
//
// Examples (node 5's boot-up received at 09:15:02.137250, "CANopen"):
//   "09:15:02.137250"  "Rx"  "705"  "1"  "00"  "Bootup, Node ID = 05, DLC = 1, Data (hex) = 00"
// An extended frame's identifier has 8 digits ("1abcdef0"), a remote request's data reads "remote",
// a notice's direction is "--" and an error's "!!"; their ID, DLC and data are empty and their
// decoded text is their own. "Since start" and "Since previous" are seconds with six decimals
// ("0.000250", "-0.000100" when the earlier entry is younger).
//
// Thread rule: pure functions, and a TraceRowDecoder per thread (it reuses its buffers).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "traffic/FrameStore.h"

namespace orvane {

enum class TraceTimeMode : int { Absolute = 0, SinceStart = 1, SincePrevious = 2 };
// "Absolute", "Since start", "Since previous" in mode order.
inline constexpr std::array<std::string_view, 3> kTraceTimeModeNames = {"Absolute", "Since start",
                                                                        "Since previous"};

// The columns of a Trace window, in order: "Time", "Dir", "ID", "DLC", "Data", "Decoded".
enum TraceColumn : int { kColumnTime, kColumnDir, kColumnId, kColumnDlc, kColumnData, kColumnDecoded };
inline constexpr std::array<std::string_view, 6> kTraceColumnNames = {"Time", "Dir",  "ID",
                                                                      "DLC",  "Data", "Decoded"};

// "hh:mm:ss.uuuuuu" in local time.
std::string TraceAbsoluteTime(std::uint64_t stamp);
// Seconds from reference to stamp, six decimals, signed.
std::string TraceElapsedTime(std::uint64_t stamp, std::uint64_t reference);
// The time text of an entry: reference is the start's stamp (SinceStart) or the previous shown
// entry's (SincePrevious; none for the first row: "0.000000").
std::string TraceTimeText(TraceTimeMode mode, std::uint64_t stamp, std::optional<std::uint64_t> reference);

std::string TraceDirText(TraceKind kind);
std::string TraceIdText(const TraceRecord& record);
std::string TraceDlcText(const TraceRecord& record);
std::string TraceDataText(const FrameStoreView& view, std::uint64_t n);

// Decodes entries in one of the display formats into one line: the decoder's lines without their
// time, joined by " | ".
class TraceRowDecoder {
public:
    std::string Decoded(const FrameStoreView& view, std::uint64_t n, int format);

private:
    std::string first_;
    std::string second_;
};

// The columns joined by tabs (the copy of a row).
std::string TraceRowLine(const std::array<std::string, 6>& columns);

// The status line: "1200 entries shown / 5000 held", then "; 300 oldest dropped (budget 256 MiB)"
// once the store dropped any. A budget of 0 reads "The trace keeps nothing (budget 0 MiB); 300
// entries dropped".
std::string TraceStatusText(std::uint64_t shown, std::uint64_t held, std::uint64_t dropped,
                            std::uint64_t budgetBytes);
// The pause label: "Paused: 42 new entries wait" ("1 new entry waits").
std::string TracePausedText(std::uint64_t waiting);

}  // namespace orvane
