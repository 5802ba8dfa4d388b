/*
 * Describes each dictionary data type through one constant table of 25 rows holding its code,
 * name, short name, byte size and family. Every query scans that table linearly and answers empty
 * text, size 0 or nothing for a type without a row. The family tests are built on the same lookup.
 */
#include "protocol/DataTypes.h"

#include <array>

namespace orvane {

namespace {

// kOther gathers the strings, the time types and DOMAIN, so none of them is integer or real:
// TIME_OF_DAY is 6 bytes, yet IsNumberType gives false.
enum class Family { kBoolean, kSigned, kUnsigned, kReal, kOther };

struct TypeRow {
    DataType type;
    std::string_view name;
    std::string_view shortName;
    std::size_t size;
    Family family;
};

// Size 0 marks a type with no fixed length (the strings and DOMAIN). DataTypeSize also returns 0
// for an unknown type, so 0 alone does not tell the two apart.
constexpr std::array<TypeRow, 25> kTypes = {{
    {DataType::Boolean, "BOOLEAN", "b", 1, Family::kBoolean},
    {DataType::Integer8, "INTEGER8", "i8", 1, Family::kSigned},
    {DataType::Integer16, "INTEGER16", "i16", 2, Family::kSigned},
    {DataType::Integer32, "INTEGER32", "i32", 4, Family::kSigned},
    {DataType::Unsigned8, "UNSIGNED8", "u8", 1, Family::kUnsigned},
    {DataType::Unsigned16, "UNSIGNED16", "u16", 2, Family::kUnsigned},
    {DataType::Unsigned32, "UNSIGNED32", "u32", 4, Family::kUnsigned},
    {DataType::Real32, "REAL32", "r32", 4, Family::kReal},
    {DataType::VisibleString, "VISIBLE_STRING", "vs", 0, Family::kOther},
    {DataType::OctetString, "OCTET_STRING", "os", 0, Family::kOther},
    {DataType::UnicodeString, "UNICODE_STRING", "us", 0, Family::kOther},
    {DataType::TimeOfDay, "TIME_OF_DAY", "t", 6, Family::kOther},
    {DataType::TimeDifference, "TIME_DIFFERENCE", "td", 6, Family::kOther},
    {DataType::Domain, "DOMAIN", "d", 0, Family::kOther},
    {DataType::Integer24, "INTEGER24", "i24", 3, Family::kSigned},
    {DataType::Real64, "REAL64", "r64", 8, Family::kReal},
    {DataType::Integer40, "INTEGER40", "i40", 5, Family::kSigned},
    {DataType::Integer48, "INTEGER48", "i48", 6, Family::kSigned},
    {DataType::Integer56, "INTEGER56", "i56", 7, Family::kSigned},
    {DataType::Integer64, "INTEGER64", "i64", 8, Family::kSigned},
    {DataType::Unsigned24, "UNSIGNED24", "u24", 3, Family::kUnsigned},
    {DataType::Unsigned40, "UNSIGNED40", "u40", 5, Family::kUnsigned},
    {DataType::Unsigned48, "UNSIGNED48", "u48", 6, Family::kUnsigned},
    {DataType::Unsigned56, "UNSIGNED56", "u56", 7, Family::kUnsigned},
    {DataType::Unsigned64, "UNSIGNED64", "u64", 8, Family::kUnsigned},
}};

// Built at compile time in table order, which is ascending by code, so AllDataTypes can hand out a
// span over static storage.
constexpr std::array<DataType, kTypes.size()> kAllTypes = [] {
    std::array<DataType, kTypes.size()> all{};
    for (std::size_t i = 0; i < kTypes.size(); ++i) all[i] = kTypes[i].type;
    return all;
}();

const TypeRow* Row(DataType type)
{
    for (const TypeRow& row : kTypes) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

bool InFamily(DataType type, Family family)
{
    const TypeRow* row = Row(type);
    return row != nullptr && row->family == family;
}

}  // namespace

std::span<const DataType> AllDataTypes()
{
    return kAllTypes;
}

std::string_view DataTypeName(DataType type)
{
    const TypeRow* row = Row(type);
    return row != nullptr ? row->name : std::string_view();
}

std::string_view DataTypeShortName(DataType type)
{
    const TypeRow* row = Row(type);
    return row != nullptr ? row->shortName : std::string_view();
}

std::size_t DataTypeSize(DataType type)
{
    const TypeRow* row = Row(type);
    return row != nullptr ? row->size : 0;
}

// The cast accepts any 16-bit code, since the enum's underlying type is std::uint16_t. Codes
// without a row, such as 0x000E or 0x0017, give nothing.
std::optional<DataType> DataTypeFromCode(std::uint16_t code)
{
    const TypeRow* row = Row(static_cast<DataType>(code));
    if (row == nullptr) return std::nullopt;
    return row->type;
}

// An exact byte comparison: "i8" finds INTEGER8, "I8" finds nothing.
std::optional<DataType> DataTypeFromShortName(std::string_view shortName)
{
    for (const TypeRow& row : kTypes) {
        if (row.shortName == shortName) return row.type;
    }
    return std::nullopt;
}

// BOOLEAN has a family of its own, so it counts as no integer type.
bool IsIntegerType(DataType type)
{
    return InFamily(type, Family::kSigned) || InFamily(type, Family::kUnsigned);
}

bool IsSignedIntegerType(DataType type)
{
    return InFamily(type, Family::kSigned);
}

bool IsRealType(DataType type)
{
    return InFamily(type, Family::kReal);
}

bool IsNumberType(DataType type)
{
    return IsIntegerType(type) || IsRealType(type);
}

}  // namespace orvane
