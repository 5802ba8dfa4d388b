// The text of a DCF for one node: its EDS as the frame (every object and sub-object, written out
// in full, CompactSubObj included), the values read from the node as ParameterValue, the node's
// [DeviceComissioning] and the file information brought up to date. What it writes reads back
// through the EDS reader as the same objects with the same values. The caller writes the text
// (base/FileReplacement) off the window thread.
//
// Values come as the bytes an SDO upload gave (little-endian), and are written in the type's
// text: whole numbers (unsigned in 0x hex, signed in decimal), REAL32 and REAL64 in decimal,
// VISIBLE_STRING as the text, OCTET_STRING and UNICODE_STRING, TIME_OF_DAY and TIME_DIFFERENCE as
// hex digits. A value that cannot be written (a size that does not match its type, a DOMAIN, a
// type the writer does not know, a text a DCF line cannot hold: a line break, blanks at its ends,
// more than kEdsMaxValueLength characters; a REAL that is no finite number, an entry the EDS does
// not have) is left out and named in notWritten, never guessed.
//
// Thread rule: no shared state; callable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/DeviceDescription.h"

namespace orvane::dictionary {

struct DcfNode {
    std::uint8_t nodeId = 1;
    std::uint32_t baudrate = 0;  // kbit/s
    std::string nodeName;
    // (index, sub-index) -> the bytes the node answered.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::uint8_t>> values;
    // The new [FileInfo] entries: the DCF's file name and who made it when.
    std::string fileName;
    std::string modificationTime;  // "hh:mm(AM|PM)" as CiA 306 writes it
    std::string modificationDate;  // "mm-dd-yyyy"
    std::string modifiedBy;
};

struct DcfText {
    std::string text;
    std::vector<std::string> notWritten;  // "1008sub0: DOMAIN values are not written", ...
};

DcfText WriteDcf(const DeviceDescription& eds, const DcfNode& node);

}  // namespace orvane::dictionary
