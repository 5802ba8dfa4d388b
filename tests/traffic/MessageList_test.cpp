/*
 * Tests the capped list that holds the newest lines. An empty list reports selection -1. Appending
 * past 100 drops the oldest lines, keeps arrival order and selects the last line. Clear resets the
 * list so the next append is index 0.
 */
#include "traffic/MessageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orvane {
namespace {

TEST(MessageList, EmptyHasNoSelection)
{
    MessageList list;
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Selected(), -1);
}

TEST(MessageList, KeepsTheNewestHundredInArrivalOrderWithTheLastSelected)
{
    struct Row {
        int added;
    };
    for (const Row& row : {Row{1}, Row{99}, Row{100}, Row{101}, Row{250}}) {
        SCOPED_TRACE(row.added);
        MessageList list;
        for (int i = 0; i < row.added; ++i) list.Append("line " + std::to_string(i));
        const int kept = std::min(row.added, 100);
        ASSERT_EQ(list.Count(), static_cast<std::size_t>(kept));
        EXPECT_EQ(list.Selected(), kept - 1);
        EXPECT_EQ(list.Lines().front(), "line " + std::to_string(row.added - kept));
        EXPECT_EQ(list.Lines().back(), "line " + std::to_string(row.added - 1));
    }
}

TEST(MessageList, ClearEmptiesAndAppendingStartsAgain)
{
    MessageList list;
    for (int i = 0; i < 120; ++i) list.Append("x");
    list.Clear();
    EXPECT_EQ(list.Selected(), -1);
    list.Append("after");
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Lines().front(), "after");
    EXPECT_EQ(list.Selected(), 0);
}

}  // namespace
}  // namespace orvane
