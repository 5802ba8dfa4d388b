/*
 * NodeList keeps node IDs 0 to 127 without duplicates, in ascending order. AddNode reports true
 * only for a newly entered ID and then runs the changed callback, which can already read the new
 * list. Clear empties the list without calling back. MakeNodeComboData turns any ID list into
 * sorted "0x%02x" texts, a selection (0, or -1 when empty) and a count text. The tests also feed
 * the list from several threads at once.
 */
#include "canopen/NodeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace orvane {
namespace {

TEST(NodeList, StartsEmpty)
{
    NodeList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Nodes().empty());
}

TEST(NodeList, KeepsAscendingOrderAndRefusesDuplicates)
{
    NodeList list;
    EXPECT_TRUE(list.AddNode(7));
    EXPECT_TRUE(list.AddNode(2));
    EXPECT_TRUE(list.AddNode(5));
    EXPECT_FALSE(list.AddNode(5));
    EXPECT_TRUE(list.AddNode(0));
    EXPECT_TRUE(list.AddNode(127));
    EXPECT_EQ(list.Nodes(), (std::vector<int>{0, 2, 5, 7, 127}));
    EXPECT_EQ(list.Count(), 5);
}

TEST(NodeList, RefusesIdsOutsideTheNodeRange)
{
    NodeList list;
    int calls = 0;
    list.SetChangedCallback([&] { ++calls; });
    // -2147483647 - 1 is INT_MIN, written this way because the literal 2147483648 does not fit an
    // int. 0x705 is a COB-ID, not a node.
    for (int id : {-1, 128, 0x705, -2147483647 - 1}) EXPECT_FALSE(list.AddNode(id)) << id;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(calls, 0);
}

TEST(NodeList, ChangedCallbackOnlyAfterAnInsertion)
{
    NodeList list;
    std::vector<std::vector<int>> seen;
    // The callback reads the list itself, so it must run after the insertion and must not block
    // Nodes().
    list.SetChangedCallback([&] { seen.push_back(list.Nodes()); });
    list.AddNode(5);
    list.AddNode(5);
    list.AddNode(3);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{5}, {3, 5}}))
        << "the insertion is visible to the callback";
    list.SetChangedCallback({});
    list.AddNode(9);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(NodeList, ClearEmptiesWithoutCallback)
{
    NodeList list;
    list.AddNode(1);
    int calls = 0;
    list.SetChangedCallback([&] { ++calls; });
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(calls, 0);
    // Clear also forgets which IDs were seen, so 1 counts as new again.
    EXPECT_TRUE(list.AddNode(1)) << "new again after Clear";
}

// Several callback threads enter every node ID in different orders while the window side reads.
TEST(NodeList, ConcurrentInsertsEnterEachNodeOnce)
{
    // 4 threads × 20 rounds × 128 IDs make 10240 calls, of which exactly 128 may report a new node
    // and call back.
    constexpr int kThreads = 4;
    NodeList list;
    std::atomic<int> callbacks{0};
    list.SetChangedCallback([&] {
        ++callbacks;
        const auto nodes = list.Nodes();
        EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    });
    std::atomic<int> inserted{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<int> ids(128);
            std::iota(ids.begin(), ids.end(), 0);
            // Seeding with the thread index gives each thread a different but repeatable order.
            std::shuffle(ids.begin(), ids.end(), std::mt19937(static_cast<unsigned>(t)));
            for (int round = 0; round < 20; ++round) {
                for (int id : ids) inserted += list.AddNode(id) ? 1 : 0;
            }
        });
    }
    // The reader runs until every writer has joined, checking that no intermediate view exceeds
    // 128 nodes.
    std::thread reader([&] {
        while (!done.load()) {
            const int count = list.Count();
            const auto data = MakeNodeComboData(list.Nodes());
            EXPECT_LE(count, 128);
            EXPECT_LE(data.texts.size(), 128u);
        }
    });
    for (auto& t : threads) t.join();
    done = true;
    reader.join();

    std::vector<int> all(128);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(list.Nodes(), all);
    EXPECT_EQ(inserted.load(), 128);
    EXPECT_EQ(callbacks.load(), 128);
}

TEST(NodeComboData, TextsSelectionAndCount)
{
    struct Row {
        std::vector<int> nodes;
        std::vector<std::string> texts;
        int selected;
        std::string countText;
    };
    // Texts come out sorted whatever the input order and in two-digit lowercase hex, e.g. 10 gives
    // "0x0a". The first entry is selected, or -1 for an empty list.
    const Row rows[] = {
        {{}, {}, -1, "0"},
        {{5}, {"0x05"}, 0, "1"},
        {{0}, {"0x00"}, 0, "1"},
        {{2, 5, 7}, {"0x02", "0x05", "0x07"}, 0, "3"},
        {{7, 2, 5}, {"0x02", "0x05", "0x07"}, 0, "3"},
        {{10, 127, 15}, {"0x0a", "0x0f", "0x7f"}, 0, "3"},
    };
    for (const Row& row : rows) {
        const NodeComboData data = MakeNodeComboData(row.nodes);
        EXPECT_EQ(data.texts, row.texts);
        EXPECT_EQ(data.selected, row.selected);
        EXPECT_EQ(data.countText, row.countText);
    }
}

TEST(NodeComboData, FullBusCountsAllNodes)
{
    std::vector<int> all(128);
    std::iota(all.begin(), all.end(), 0);
    const NodeComboData data = MakeNodeComboData(all);
    ASSERT_EQ(data.texts.size(), 128u);
    // Index 100 holds node 100, i.e. "0x64"; the count text reaches three digits.
    EXPECT_EQ(data.texts[100], "0x64");
    EXPECT_EQ(data.countText, "128");
}

}  // namespace
}  // namespace orvane
