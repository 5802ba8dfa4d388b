// The Trace window's filter fields: node lists, identifier ranges and masks, and the refusal that
// names the part it could not read.
#include "trace/TraceFilterText.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Parts are split by commas, semicolons or spaces, and ranges are low-high; all go into one
// 128-bit set, so duplicates merge, e.g. "3 3,3-4" gives {3, 4}, and empty text gives no nodes and
// no error.
TEST(TraceFilterText, NodeListsAreReadAsTheirNodes)
{
    const struct {
        const char* text;
        std::vector<int> nodes;
    } cases[] = {
        {"", {}},
        {"5, 6, 10-12", {5, 6, 10, 11, 12}},
        {"  7 ", {7}},
        {"1;127", {1, 127}},
        {"3 3,3-4", {3, 4}},
        {"120-127", {120, 121, 122, 123, 124, 125, 126, 127}},
    };
    for (const auto& c : cases) {
        const NodeListResult result = ParseNodeList(c.text);
        EXPECT_EQ(result.badPart, "") << c.text;
        std::bitset<128> expected;
        for (const int node : c.nodes) expected.set(static_cast<std::size_t>(node));
        EXPECT_EQ(result.nodes, expected) << c.text;
    }
}

// A single bad part empties the whole result, and badPart quotes that part exactly as written:
// node 0 or 128 outside 1 to 127, a reversed range, a hex prefix, a leading minus, an open range,
// two dashes, or a number too large to read.
TEST(TraceFilterText, NodeListRefusesTheBadPartAndKeepsNothing)
{
    const struct {
        const char* text;
        const char* bad;
    } cases[] = {
        {"5, 0", "0"},    {"128", "128"},     {"5, 12-10", "12-10"},
        {"5,abc", "abc"}, {"0x05", "0x05"},   {"-3", "-3"},
        {"4-", "4-"},     {"1-2-3", "1-2-3"}, {"99999999999", "99999999999"},
    };
    for (const auto& c : cases) {
        const NodeListResult result = ParseNodeList(c.text);
        EXPECT_EQ(result.badPart, c.bad) << c.text;
        EXPECT_TRUE(result.nodes.none()) << c.text;
    }
}

TEST(TraceFilterText, IdentifiersAreRangesAndMasksInHex)
{
    // Identifiers are hex with or without "0x"; a lone identifier becomes a range with low equal
    // to high, and code/mask pairs go to masks rather than ranges.
    const IdListResult result = ParseIdList("180-1ff, 0x700/0x780 705 1ABCDEF0");
    ASSERT_EQ(result.badPart, "");
    ASSERT_EQ(result.ranges.size(), 3u);
    EXPECT_EQ(result.ranges[0].low, 0x180u);
    EXPECT_EQ(result.ranges[0].high, 0x1ffu);
    EXPECT_EQ(result.ranges[1].low, 0x705u);
    EXPECT_EQ(result.ranges[1].high, 0x705u);
    EXPECT_EQ(result.ranges[2].low, 0x1abcdef0u);
    ASSERT_EQ(result.masks.size(), 1u);
    EXPECT_EQ(result.masks[0].code, 0x700u);
    EXPECT_EQ(result.masks[0].mask, 0x780u);
}

// "20000000" is refused as above 0x1FFFFFFF, and "1-2/3" because a part is either a range or a
// mask, not both.
TEST(TraceFilterText, IdentifierListRefusesTheBadPart)
{
    const struct {
        const char* text;
        const char* bad;
    } cases[] = {
        {"180-1ff, 2ff-200", "2ff-200"}, {"xyz", "xyz"},     {"700/", "700/"},
        {"20000000", "20000000"},        {"1-2/3", "1-2/3"}, {"0x", "0x"},
        {"180-1ff, 7g0", "7g0"},
    };
    for (const auto& c : cases) {
        const IdListResult result = ParseIdList(c.text);
        EXPECT_EQ(result.badPart, c.bad) << c.text;
        EXPECT_TRUE(result.ranges.empty() && result.masks.empty()) << c.text;
    }
}

// Valid fields are copied straight into the filter; a bad field gives a single message that starts
// with the field's label and quotes the bad part.
TEST(TraceFilterText, FieldsBecomeOneFilterOrOneReasonNamingTheField)
{
    TraceFilterFields fields;
    fields.nodes = "5";
    fields.services = kServiceSdo | kServicePdo1;
    fields.identifiers = "580-5ff";
    fields.kinds = kKindReceived;
    fields.textContains = "Index = 1000";
    fields.textFormat = 1;
    const TraceFilterReading read = ReadTraceFilter(fields);
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(read.filter.nodes.test(5));
    EXPECT_EQ(read.filter.nodes.count(), 1u);
    EXPECT_EQ(read.filter.services, kServiceSdo | kServicePdo1);
    ASSERT_EQ(read.filter.ranges.size(), 1u);
    EXPECT_EQ(read.filter.kinds, kKindReceived);
    EXPECT_EQ(read.filter.textContains, "Index = 1000");
    EXPECT_EQ(read.filter.textFormat, 1);

    fields.nodes = "5, 200";
    EXPECT_EQ(ReadTraceFilter(fields).error,
              "Node IDs: \"200\" is not a node ID or range of node IDs (1 to 127)");
    fields.nodes = "5";
    fields.identifiers = "580-zz";
    EXPECT_EQ(
        ReadTraceFilter(fields).error,
        "Identifiers: \"580-zz\" is not a hexadecimal identifier, range (low-high) or mask (code/mask)");
}

TEST(TraceFilterText, EmptyFieldsLetEverythingThrough)
{
    // Default fields set no limit at all, so the filter they give passes every entry.
    EXPECT_TRUE(ReadTraceFilter({}).filter.PassesAll());
}

}  // namespace
}  // namespace orvane
