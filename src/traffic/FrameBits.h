// How many bits a classic CAN frame takes on the bus, from start of frame to the end of the
// intermission that follows it.
//
// The figures are nominal: they count every field of the frame (start of frame, arbitration,
// control, data, CRC with its delimiter, acknowledge slot and delimiter, end of frame) and the
// three bits of intermission, but no stuff bits, which depend on the frame's contents. A real
// frame is longer by its stuff bits: at most one per four bits of the stuffed part (start of frame
// to the end of the CRC), which WorstCaseFrameBits adds. So the bus load figured from nominal bits
// is a lower bound; with worst-case stuffing an upper one (about 20 % above for eight-byte frames).
//
// Thread rule: constants and pure functions.
#pragma once

namespace orvane {

enum class IdFormat { Standard, Extended };

// Standard data frame without data: 1 + 11 + 1 + 1 + 1 + 4 + 15 + 1 + 1 + 1 + 7 + 3.
inline constexpr int kStandardFrameBits = 47;
// Extended data frame without data: 1 + 11 + 1 + 1 + 18 + 1 + 1 + 1 + 4 + 15 + 1 + 1 + 1 + 7 + 3.
inline constexpr int kExtendedFrameBits = 67;

// Nominal bits of one frame. dlc counts data bytes (values above 8 carry 8, below 0 none); a remote
// request carries no data field whatever its DLC.
int NominalFrameBits(IdFormat format, bool remote, int dlc);
// The same plus the most stuff bits the frame can hold.
int WorstCaseFrameBits(IdFormat format, bool remote, int dlc);

}  // namespace orvane
