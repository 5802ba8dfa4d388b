// Reading an EDS or DCF file (CiA 306) into a device description. The INI syntax is left to
// libinih (fed line by line so that every key keeps its line number); the meaning of sections and
// keys is ours.
//
// A file is refused with "FILE:LINE: reason", the line being that of the offending key, or of the
// section when a key is missing, or of the list entry when a listed object has no section. Makers'
// files are often sloppy, so the rule is: whatever would make an object's meaning wrong or
// ambiguous is refused, whatever only lacks polish is tolerated (and told in warnings).
//
// Refused:
//   - the file larger than kEdsMaxFileBytes, a line longer than kEdsMaxLineLength, a value longer
//     than kEdsMaxValueLength, a section name longer than 48 characters, a NUL byte, a line that
//     is neither a section, a key nor a comment, a section header without "]";
//   - a section given twice, a key given twice in one section;
//   - more than kEdsMaxObjects objects or kEdsMaxEntries sub-objects;
//   - an object listed in [MandatoryObjects], [OptionalObjects] or [ManufacturerObjects] without
//     its section, a list entry missing (1..SupportedObjects), an index outside 0x0001..0xFFFF;
//   - an object or sub-object without ParameterName; without DataType or AccessType where they
//     are required (a DOMAIN object defaults to DataType 0x000F and rw, a DEFTYPE to 0x0007 and
//     ro); an unknown ObjectType or AccessType;
//   - an ARRAY, RECORD or DEFSTRUCT with neither SubNumber nor CompactSubObj, a SubNumber that is
//     not the number of its sub-sections, a sub-index above 0xFF or given twice ([1000sub1] and
//     [1000sub01]), CompactSubObj outside 1..254; a VAR, DOMAIN or DEFTYPE with a SubNumber
//     other than 0;
//   - a number that is none (decimal, 0x hex or leading-0 octal, a minus sign allowed), a whole
//     value (DefaultValue, LowLimit, HighLimit, ParameterValue) outside its data type's range
//     (a signed type also takes its bits as hex or octal: 0xFF is -1 in an INTEGER8);
//   - a flag (PDOMapping, BaudRate_..., the [DeviceInfo] switches) other than 0 or 1;
//   - in a DCF a NodeID outside 1..127.
// Tolerated (a warning, "FILE:LINE: ..."):
//   - unknown sections and keys (comments, tools' own sections), keys before the first section;
//   - an object section named in no list (read all the same), a sub-section of an object that
//     has none or of no object (left out), extra list entries beyond SupportedObjects;
//   - missing [FileInfo] or [DeviceInfo] keys, an empty value, keys in any letter case, blanks
//     before a key, a UTF-8 byte order mark; texts are kept byte for byte;
//   - data types the reader does not know (a maker's structures): their values stay text.
//
// CompactSubObj=n on an ARRAY or RECORD writes out sub-index 0 "NrOfObjects" (UNSIGNED8, ro,
// default n) and sub-indices 1..n with the object's DataType, AccessType, PDOMapping, limits and
// DefaultValue, named by [xxxxName] (NrOfEntries, then "sub=name") or else the object's name with
// the sub-index in decimal appended; in a DCF [xxxxValue] gives their ParameterValue and
// [xxxxDenotation] their Denotation the same way.
//
// Thread rule: no shared state (libinih's settings are only read); callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/DeviceDescription.h"
#include "dictionary/EdsNumbers.h"
#include "dictionary/EdsSections.h"

namespace orvane::dictionary {

inline constexpr std::size_t kEdsMaxFileBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kEdsMaxObjects = 8192;
inline constexpr std::size_t kEdsMaxEntries = 262144;

struct EdsRead {
    std::optional<DeviceDescription> description;  // when not refused
    std::string fault;                             // "FILE:LINE: reason" (or "FILE: reason")
    std::vector<std::string> warnings;             // what was tolerated, "FILE:LINE: ..."

    bool Ok() const { return description.has_value(); }
};

// fileName names the file in faults and warnings.
EdsRead ReadEdsText(std::string_view text, const std::string& fileName);
EdsRead ReadEdsFile(const std::string& path, std::size_t maxBytes = kEdsMaxFileBytes);

}  // namespace orvane::dictionary
