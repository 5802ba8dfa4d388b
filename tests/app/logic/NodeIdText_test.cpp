/*
 * Checks NodeIdFromText against a table. Whole decimal or 0x/0X hexadecimal text, with blanks only
 * around it, gives its value, a leading minus included. Anything else, an overflowing number too,
 * gives -1.
 */
#include "app/logic/NodeIdText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(NodeIdText, FieldRules)
{
    const struct {
        std::string text;
        int id;
    } cases[] = {
        {"0x1F", 31},
        {"31", 31},
        {"12ab", -1},
        {"0abc", -1},
        {"5 6", -1},
        {"0x 5", -1},
        {" 5 ", 5},
        {"0x", -1},
        {"", -1},
        {"0X05", 5},
        {"0x05", 5},
        {"0x7f", 127},
        {"-4", -4},
        {"abc", -1},
        {"0x-5", -1},
        {" 9", 9},
        {"0", 0},
        {"200", 200},
        {"0000000000000000001", 1},
        {"99999999999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(NodeIdFromText(c.text), c.id) << '"' << c.text << '"';
}

}  // namespace
}  // namespace orvane
