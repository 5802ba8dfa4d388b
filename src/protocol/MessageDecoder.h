// Turns a frame into the readable line(s) of the message list, in one of the display formats.
//
// Every first line starts with the time text of FormatTimeStamp and one blank; second lines start
// with four blanks. Examples for node 5, time text left out (frame: COB-ID, DLC, data bytes):
//
//   705, 1, 00 received, "CANopen" or "TOVA"
//       Bootup, Node ID = 05, DLC = 1, Data (hex) = 00
//   705, 1, 00 sent
//       Nodeguard Request, Node ID = 05, DLC = 1, Data (hex) = 00
//   080, 0
//       SYNC
//   285, 4, 03 00 f4 01 in "TOVA"
//       - Node 05, channel 3 received; ADC counts = 0x01f4 (500)
//   385, 6, 03 00 40 e2 01 00 in "TOVA"
//       - Node 05, channel 3 received; Voltage = 0x0001e240 (123456µV)
//   585, 8, 43 00 10 00 91 01 03 00
//       SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 91 01 03 00
//       "    #databytes 4: (0x00030191)"
//   585, 8, 80 00 10 00 00 00 02 06
//       SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 00 00 02 06
//       "    Abort Transfer, error: class=6, code=2, add=0"
//   7e5 (like any frame of function code 0x680 or 0x780) in "CANopen" or "TOVA"
//       no line
//   any frame in "CAN Layer 2"
//       the raw line of FormatRawLine, e.g. "09:15:02.137 705 0 1 00"
//   an extended (29-bit) or CAN FD frame, in every format (never read as CANopen)
//       the raw line of FormatRawLine: the identifier of an extended frame has 8 digits, an FD
//       frame says "FD" and its flags (BRS: data phase at the higher rate, ESI: sender error
//       passive) after the identifier and gives its length in bytes (decimal) for the DLC:
//       "09:15:02.137 1abcdef0 0 8 11 22 33 44 55 66 77 88"
//       "09:15:02.137 1abcdef0 1 2" (remote request)
//       "09:15:02.137 123 FD BRS 0 12 00 01 02 03 04 05 06 07 08 09 0a 0b"
//       "09:15:02.137 18ff0001 FD ESI 0 0"
//
// Texts are UTF-8 (the micro sign of "µV)" is C2 B5). A DLC above 8 is printed as given, but at most
// the 8 data bytes of the record are read.
//
// Thread rule: DecodeFrame keeps no state; any thread may call it with its own output strings.
#pragma once

#include <string>

#include "traffic/CanFrame.h"
#include "traffic/DisplayFormat.h"

namespace orvane {

// Writes the 0, 1 or 2 lines of one frame into first and second (reusing their capacity; a string
// without a line is left empty) and returns the count. The second line exists only for some SDO
// frames. kind selects the node-guard wording (boot-ups are only recognised on Incoming frames).
// Any format index other than CanOpen and Tova decodes as CanLayer2.
int DecodeFrame(const CanFrame& frame, MessageKind kind, int format, bool showDate, std::string& first,
                std::string& second);

}  // namespace orvane
