// Calibration constant files (".tcc" and ".csv" name one and the same format): comma-separated
// text, one record per line, no quoting. As written, six lines ending in CR LF:
//
//   Gain Register,25mV,55mV,100mV,1V,2.5V,5V
//   -------------,----,----,-----,--,----,--
//   #1,5242880,5243001,,-12,5250000,5249999
//   #2,...
//   #3,...
//   #4,...
//
// Reading: lines end in CR LF, LF or CR alike (the last one may have no line end); every line is
// read whole.
// Lines before the first one that begins with "Gain Register" are ignored; that line is the
// header, whose cells 1 to 6 name the range of their column in one of two forms:
//   "Range N"         the range with code N (0 = 100mV, 1 = 55mV, 2 = 25mV, 3 = 1V, 4 = 5V, 5 = 2.5V)
//   number and unit   "25mV", " 25 mV", "2.50V" (compared by value; the unit exactly "mV" or "V")
// so the columns may come in any order. A header that names one range in two of its cells 1 to 6
// ("25mV" and "25 mV", "Range 2" and "Range 02") refuses the file, naming both cells: which of the
// two columns should reach the fields is not for the reader to guess. After the header a line beginning with
// "--" is a separator and is skipped; every other line, a blank one included, is the next row (#1 to #4): its
// cell 0 is ignored, each of its cells 1 to 6 that is present, trimmed of blanks, tabs and line ends, becomes
// the text of that column's field in that row, an empty cell an empty field. A blank line holds no cell 1 and
// changes nothing. Cells of a column whose header cell names no range, cells after the sixth and rows after
// the fourth never reach any field. Texts are kept whole, however long. A UTF-8 byte order mark at the start
// of the file is skipped.
//
// Writing: the file is replaced whole or not at all (ReplaceFile), with the six lines above with the 24 field
// texts, each trimmed of blanks, tabs and line ends. A text that holds a comma or a line end would change the
// table when read back, so such a table is refused with a message and nothing is written.
//
// Thread rule: pure functions and file access on the caller's thread.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "device/CalibrationTable.h"

namespace orvane {

// What a file gives the fields, by column then row: a text, or nothing (the field keeps its own).
using CalibrationUpdate =
    std::array<std::array<std::optional<std::string>, kCalibrationRows>, kCalibrationColumns>;

struct CalibrationFileRead {
    // Empty when the file was read; otherwise why nothing changed.
    std::string error;
    CalibrationUpdate update;
    bool Ok() const { return error.empty(); }
};

// The range code a header cell names, or nothing.
std::optional<int> HeaderCellRange(std::string_view cell);

// Reads a calibration table from text. A text without header line, or whose header names a range
// twice, gives an error.
CalibrationFileRead ReadCalibrationText(std::string_view text);
// The same from a stream, read to its end.
CalibrationFileRead ReadCalibrationTable(std::istream& in);
// Reads the file at path: an error when it cannot be opened or read, or is no regular file of at
// most 1 MiB (a FIFO or a device is never opened), with the system's reason.
CalibrationFileRead ReadCalibrationFile(const std::string& path);

// The file's text for these fields, or nothing when a field cannot be written (see why below).
std::optional<std::string> CalibrationFileText(const CalibrationTexts& fields);
// Why the fields cannot be written ("The 25mV #1 field holds ..."); empty when they can.
std::string UnwritableField(const CalibrationTexts& fields);
// Writes (or replaces) the file at path; empty on success, else the message for the user: "Could
// not open file for writing" or "Could not write the file", each with the path and the system's
// reason, or why the fields cannot be written. On failure the file at path is as it was.
std::string WriteCalibrationFile(const std::string& path, const CalibrationTexts& fields);

}  // namespace orvane
