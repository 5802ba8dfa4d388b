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
// CAN FD frames count their fields the same way: start of frame, arbitration (with RRS, and SRR and
// IDE for an extended identifier), control (IDE or r1, FDF, res, BRS, ESI, DLC), the data bytes,
// the stuff count (4), the CRC (17 bits up to 16 data bytes, 21 above), its delimiter, acknowledge
// slot and delimiter, end of frame and intermission; neither dynamic nor the CRC's fixed stuff bits.
// Every bit counts at the nominal rate, the data phase of a frame with bit rate switch too: the
// figure is then the time the frame would take without the switch, an upper bound of the bus time
// such a frame really takes (the data rate is not known to the program).
//
// Thread rule: constants and pure functions.
#pragma once

#include "traffic/CanFrame.h"

namespace orvane {

enum class IdFormat { Standard, Extended };

// Standard data frame without data: 1 + 11 + 1 + 1 + 1 + 4 + 15 + 1 + 1 + 1 + 7 + 3.
inline constexpr int kStandardFrameBits = 47;
// Extended data frame without data: 1 + 11 + 1 + 1 + 18 + 1 + 1 + 1 + 4 + 15 + 1 + 1 + 1 + 7 + 3.
inline constexpr int kExtendedFrameBits = 67;

// CAN FD data frame without data, with the 17-bit CRC (up to 16 data bytes):
// 1 + 11 + 1 + 1 + 1 + 1 + 1 + 1 + 4 + 4 + 17 + 1 + 1 + 1 + 7 + 3.
inline constexpr int kFdStandardFrameBits = 56;
// The same with an extended identifier: SRR and 18 identifier bits more.
inline constexpr int kFdExtendedFrameBits = 75;
// Bits the 21-bit CRC of an FD frame with more than 16 data bytes adds.
inline constexpr int kFdLongCrcExtraBits = 4;

// Nominal bits of one frame. dlc counts data bytes (values above 8 carry 8, below 0 none); a remote
// request carries no data field whatever its DLC.
int NominalFrameBits(IdFormat format, bool remote, int dlc);
// The same plus the most stuff bits the frame can hold.
int WorstCaseFrameBits(IdFormat format, bool remote, int dlc);
// Nominal bits of a frame as received or sent: classic or FD, base or extended identifier.
int NominalFrameBits(const CanFrame& frame);

}  // namespace orvane
