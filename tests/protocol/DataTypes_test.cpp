/*
 * Checks the data type lookups against a fixed table of codes, long names, short names and byte
 * sizes, in both directions. It then checks that codes and short names outside the table give
 * nothing, and that a code cast into the enum from a gap yields an empty name, size zero and no
 * number family. Last, it sorts every listed type with the integer, signed and real predicates and
 * checks each group.
 */
#include "protocol/DataTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane {
namespace {

TEST(DataTypes, EveryTypeHasItsCodeNameShortNameAndSize)
{
    // The string types and DOMAIN expect size 0 here, the same size the unknown code gets below.
    const struct {
        std::uint16_t code;
        std::string_view name;
        std::string_view shortName;
        std::size_t size;
    } rows[] = {
        {0x0001, "BOOLEAN", "b", 1},          {0x0002, "INTEGER8", "i8", 1},
        {0x0003, "INTEGER16", "i16", 2},      {0x0004, "INTEGER32", "i32", 4},
        {0x0005, "UNSIGNED8", "u8", 1},       {0x0006, "UNSIGNED16", "u16", 2},
        {0x0007, "UNSIGNED32", "u32", 4},     {0x0008, "REAL32", "r32", 4},
        {0x0009, "VISIBLE_STRING", "vs", 0},  {0x000A, "OCTET_STRING", "os", 0},
        {0x000B, "UNICODE_STRING", "us", 0},  {0x000C, "TIME_OF_DAY", "t", 6},
        {0x000D, "TIME_DIFFERENCE", "td", 6}, {0x000F, "DOMAIN", "d", 0},
        {0x0010, "INTEGER24", "i24", 3},      {0x0011, "REAL64", "r64", 8},
        {0x0012, "INTEGER40", "i40", 5},      {0x0013, "INTEGER48", "i48", 6},
        {0x0014, "INTEGER56", "i56", 7},      {0x0015, "INTEGER64", "i64", 8},
        {0x0016, "UNSIGNED24", "u24", 3},     {0x0018, "UNSIGNED40", "u40", 5},
        {0x0019, "UNSIGNED48", "u48", 6},     {0x001A, "UNSIGNED56", "u56", 7},
        {0x001B, "UNSIGNED64", "u64", 8},
    };
    // Counts are compared first, so a type added to AllDataTypes without a row here fails before
    // the loop runs.
    ASSERT_EQ(AllDataTypes().size(), std::size(rows));
    for (const auto& row : rows) {
        const std::optional<DataType> type = DataTypeFromCode(row.code);
        ASSERT_TRUE(type) << row.name;
        EXPECT_EQ(static_cast<std::uint16_t>(*type), row.code);
        EXPECT_EQ(DataTypeName(*type), row.name);
        EXPECT_EQ(DataTypeShortName(*type), row.shortName);
        EXPECT_EQ(DataTypeSize(*type), row.size) << row.name;
        // The short-name lookup must give back the very type the code lookup found, so codes and
        // short names stay one-to-one.
        EXPECT_EQ(DataTypeFromShortName(row.shortName), type) << row.shortName;
    }
}

TEST(DataTypes, CodesAndShortNamesOutsideTheTableGiveNothing)
{
    // Zero, the gaps inside the table (0x000E, 0x0017) and codes past its end must all be
    // rejected.
    for (const std::uint16_t code : {0x0000, 0x000E, 0x0017, 0x001C, 0x0020, 0x0040, 0xFFFF}) {
        EXPECT_FALSE(DataTypeFromCode(static_cast<std::uint16_t>(code))) << code;
    }
    // Short names match exactly: other case, a trailing space, a long name or a lookalike all
    // fail.
    for (const std::string_view name : {"", "U32", "u", "uint32", "u32 ", "i128", "vstr", "UNSIGNED32"}) {
        EXPECT_FALSE(DataTypeFromShortName(name)) << '"' << name << '"';
    }
    // No lookup returns this value, so the name, size and family helpers are called on the cast
    // enum directly.
    const auto unknown = static_cast<DataType>(0x000E);
    EXPECT_EQ(DataTypeName(unknown), "");
    EXPECT_EQ(DataTypeSize(unknown), 0u);
    EXPECT_FALSE(IsNumberType(unknown));
}

TEST(DataTypes, FamiliesSplitIntegersRealsAndTheRest)
{
    std::set<std::string> integers, signedOnes, reals;
    for (const DataType type : AllDataTypes()) {
        const std::string name(DataTypeName(type));
        if (IsIntegerType(type)) integers.insert(name);
        if (IsSignedIntegerType(type)) signedOnes.insert(name);
        if (IsRealType(type)) reals.insert(name);
        // A type counts as a number only by being an integer or a real.
        EXPECT_EQ(IsNumberType(type), IsIntegerType(type) || IsRealType(type)) << name;
    }
    // Sixteen integers in all, eight of them the signed types named below.
    EXPECT_EQ(integers.size(), 16u);
    EXPECT_EQ(signedOnes, (std::set<std::string>{"INTEGER8", "INTEGER16", "INTEGER24", "INTEGER32",
                                                 "INTEGER40", "INTEGER48", "INTEGER56", "INTEGER64"}));
    EXPECT_EQ(reals, (std::set<std::string>{"REAL32", "REAL64"}));
    EXPECT_FALSE(IsNumberType(DataType::Boolean));
    EXPECT_FALSE(IsNumberType(DataType::TimeOfDay));
}

}  // namespace
}  // namespace orvane
