// What the program knows of each data type: its standard name ("UNSIGNED32"), its short name as
// typed on a command line ("u32"), its size in bytes, and its family.
//
// Short names: b; i8 i16 i24 i32 i40 i48 i56 i64; u8 u16 u24 u32 u40 u48 u56 u64; r32 r64;
// vs (visible string), os (octet string), us (unicode string), d (domain), t (time of day),
// td (time difference).
//
// Thread rule: constants and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/DataType.h"

namespace orvane {

// Every type of DataType, in the order of their codes.
std::span<const DataType> AllDataTypes();

// "UNSIGNED32", "VISIBLE_STRING"; empty for a value outside the enumeration.
std::string_view DataTypeName(DataType type);
// "u32", "vs"; empty for a value outside the enumeration.
std::string_view DataTypeShortName(DataType type);
// The size of a value in bytes; 0 for the types of variable size (the strings and DOMAIN) and
// for a value outside the enumeration.
std::size_t DataTypeSize(DataType type);

// The type of a standard code (0x0007 -> UNSIGNED32), or nothing for a code that is no basic type.
std::optional<DataType> DataTypeFromCode(std::uint16_t code);
// The type of a short name ("u32", exactly as listed above, lower case), or nothing.
std::optional<DataType> DataTypeFromShortName(std::string_view shortName);

// INTEGERn and UNSIGNEDn.
bool IsIntegerType(DataType type);
// INTEGERn (two's complement).
bool IsSignedIntegerType(DataType type);
// REAL32 and REAL64.
bool IsRealType(DataType type);
// The integers and the reals: the types a value can be compared with limits in.
bool IsNumberType(DataType type);

}  // namespace orvane
