// "Find" over the shown rows: forward and backward from the current row, round the end once,
// bounded steps, and rows that go at the top while a search runs.
#include "trace/TraceRowSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

const std::vector<std::string> kRows = {"SYNC", "Bootup, Node ID = 05", "SDO client", "sync",
                                        "Bootup, Node ID = 06"};

std::string TextOf(std::uint64_t row)
{
    return kRows.at(row);
}

TEST(TraceRowSearch, FindsTheNextAndPreviousRowRoundTheEnd)
{
    const struct {
        const char* needle;
        std::uint64_t from;
        bool forward;
        TraceRowSearch::Step step;
        std::uint64_t row;
    } cases[] = {
        {"bootup", 1, true, TraceRowSearch::Step::Found, 4},
        {"bootup", 4, true, TraceRowSearch::Step::Found, 1},  // round the end
        {"BOOTUP", 4, false, TraceRowSearch::Step::Found, 1},
        {"bootup", 1, false, TraceRowSearch::Step::Found, 4},  // round the start
        {"Sync", 0, true, TraceRowSearch::Step::Found, 3},
        {"sdo", 2, true, TraceRowSearch::Step::Found, 2},  // the row itself, last
        {"nothing", 2, true, TraceRowSearch::Step::NotFound, 0},
        {"sync", 99, true, TraceRowSearch::Step::Found, 0},   // no current row: from the top
        {"sync", 99, false, TraceRowSearch::Step::Found, 3},  // no current row: from the end
    };
    for (const auto& c : cases) {
        TraceRowSearch search;
        search.Start(c.needle, c.from, c.forward, kRows.size());
        const TraceRowSearch::Step step = search.Continue(1000, TextOf);
        EXPECT_EQ(step, c.step) << c.needle << " from " << c.from;
        if (step == TraceRowSearch::Step::Found) {
            EXPECT_EQ(search.FoundRow(), c.row) << c.needle;
        }
        EXPECT_FALSE(search.Active());
    }
}

TEST(TraceRowSearch, LooksAtNoMoreRowsThanItsBudgetPerStep)
{
    TraceRowSearch search;
    search.Start("nothing", 0, true, kRows.size());
    int looked = 0;
    const auto counting = [&looked](std::uint64_t row) {
        ++looked;
        return TextOf(row);
    };
    EXPECT_EQ(search.Continue(2, counting), TraceRowSearch::Step::Going);
    EXPECT_EQ(looked, 2);
    EXPECT_EQ(search.Continue(2, counting), TraceRowSearch::Step::Going);
    EXPECT_EQ(search.Continue(2, counting), TraceRowSearch::Step::NotFound);
    EXPECT_EQ(looked, 5);  // every row once, never more
}

TEST(TraceRowSearch, RowsGoneAtTheTopMoveTheSearch)
{
    TraceRowSearch search;
    search.Start("node id = 06", 0, true, kRows.size());
    EXPECT_EQ(search.Continue(1, TextOf), TraceRowSearch::Step::Going);  // looked at row 1
    search.RowsRemovedAtTop(2);  // the rows are now "SDO client", "sync", "Bootup, Node ID = 06"
    const std::vector<std::string> left(kRows.begin() + 2, kRows.end());
    EXPECT_EQ(search.Continue(10, [&left](std::uint64_t row) { return left.at(row); }),
              TraceRowSearch::Step::Found);
    EXPECT_EQ(search.FoundRow(), 2u);

    search.Start("sync", 0, true, kRows.size());
    search.RowsRemovedAtTop(5);
    EXPECT_FALSE(search.Active());
}

TEST(TraceRowSearch, AnEmptyNeedleOrNoRowsFindsNothing)
{
    TraceRowSearch search;
    search.Start("", 0, true, kRows.size());
    EXPECT_EQ(search.Continue(10, TextOf), TraceRowSearch::Step::NotFound);
    search.Start("sync", 0, true, 0);
    EXPECT_EQ(search.Continue(10, TextOf), TraceRowSearch::Step::NotFound);
}

}  // namespace
}  // namespace orvane
