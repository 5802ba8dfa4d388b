#include "traffic/MessageLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ListLines(const MessageLog& log)
{
    return {log.List().Lines().begin(), log.List().Lines().end()};
}

class MessageLogTest : public test::TempFolderTest {
protected:
    static std::vector<std::string> ReadLines(const std::string& path)
    {
        std::istringstream in(Read(path));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// --- Filter ------------------------------------------------------------------

TEST_F(MessageLogTest, FilterDecidesForListAndFileAlike)
{
    struct Row {
        bool showIncoming;
        bool showOutgoing;
        MessageKind kind;
        bool passes;
    };
    const MessageKind unknown = static_cast<MessageKind>(3);
    const Row rows[] = {
        {true, true, MessageKind::Incoming, true},
        {false, true, MessageKind::Incoming, false},
        {true, true, MessageKind::Outgoing, true},
        {true, false, MessageKind::Outgoing, false},
        {false, true, MessageKind::Outgoing, true},
        {true, false, MessageKind::Incoming, true},
        {false, false, MessageKind::Notice, true},
        {true, true, MessageKind::Notice, true},
        {true, true, unknown, false},
        {true, true, static_cast<MessageKind>(-1), false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n);
        const std::string name = Path("filter" + std::to_string(n++) + ".txt");
        MessageLog log;
        ASSERT_TRUE(log.SetLogFile(true, name));
        log.SetShowIncoming(row.showIncoming);
        log.SetShowOutgoing(row.showOutgoing);
        log.AddLine("the line", row.kind);
        EXPECT_EQ(log.Drain(), row.passes);
        EXPECT_EQ(ListLines(log),
                  row.passes ? std::vector<std::string>{"the line"} : std::vector<std::string>{});
        EXPECT_EQ(Read(name), row.passes ? "the line\n" : "");
    }
}

TEST_F(MessageLogTest, ShowFlagsStartOnAndAreReadBack)
{
    MessageLog log;
    EXPECT_TRUE(log.ShowIncoming());
    EXPECT_TRUE(log.ShowOutgoing());
    log.SetShowIncoming(false);
    EXPECT_FALSE(log.ShowIncoming());
    EXPECT_TRUE(log.ShowOutgoing());
    log.SetShowOutgoing(false);
    EXPECT_FALSE(log.ShowOutgoing());
}

// --- List and batches ----------------------------------------------------------

// Adds lines in chunks with a Drain after each chunk; the list then holds the newest 100 of
// all lines, the newest selected, whatever the chunking.
TEST_F(MessageLogTest, ListKeepsTheNewestHundredAcrossDrains)
{
    const std::vector<std::vector<int>> chunkings = {
        {1}, {100}, {101}, {100, 1}, {30, 120}, {250}, {99, 2, 0, 100}, {1000},
    };
    for (const auto& chunks : chunkings) {
        MessageLog log;
        int total = 0;
        for (int chunk : chunks) {
            for (int i = 0; i < chunk; ++i)
                log.AddLine("line " + std::to_string(total++), MessageKind::Notice);
            EXPECT_LE(log.PendingCount(), MessageList::kMaxLines) << "the batch stays bounded";
            EXPECT_EQ(log.Drain(), chunk > 0);
        }
        SCOPED_TRACE(total);
        const int kept = std::min(total, 100);
        const auto lines = ListLines(log);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kept));
        for (int i = 0; i < kept; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(total - kept + i));
        EXPECT_EQ(log.List().Selected(), kept - 1);
    }
}

TEST_F(MessageLogTest, LinesReachTheListOnlyThroughDrain)
{
    MessageLog log;
    log.AddLine("a", MessageKind::Incoming);
    EXPECT_EQ(log.List().Count(), 0u);
    EXPECT_EQ(log.PendingCount(), 1u);
    EXPECT_TRUE(log.Drain());
    EXPECT_EQ(log.PendingCount(), 0u);
    EXPECT_FALSE(log.Drain()) << "nothing new";
    EXPECT_EQ(ListLines(log), std::vector<std::string>{"a"});
}

TEST_F(MessageLogTest, ReadyCallbackOncePerBatch)
{
    MessageLog log;
    int calls = 0;
    log.SetLinesReadyCallback([&] { ++calls; });
    log.AddLine("1", MessageKind::Notice);
    log.AddLine("2", MessageKind::Notice);
    log.AddLine("dropped", static_cast<MessageKind>(9));
    EXPECT_EQ(calls, 1) << "only the first line of a batch announces it";
    log.Drain();
    log.AddLine("3", MessageKind::Notice);
    EXPECT_EQ(calls, 2);
    log.ClearLines();
    log.AddLine("4", MessageKind::Notice);
    EXPECT_EQ(calls, 3) << "ClearLines empties the batch too";
    log.Drain();
    log.SetLinesReadyCallback({});
    log.AddLine("5", MessageKind::Notice);
    EXPECT_EQ(calls, 3);
}

TEST_F(MessageLogTest, ClearLinesEmptiesListAndBatchButNotTheFile)
{
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, Path("log.txt")));
    log.AddLine("drained", MessageKind::Notice);
    log.Drain();
    log.AddLine("pending", MessageKind::Notice);
    log.ClearLines();
    EXPECT_EQ(log.List().Count(), 0u);
    EXPECT_EQ(log.List().Selected(), -1);
    EXPECT_FALSE(log.Drain()) << "the pending line went with the clear";
    log.AddLine("after", MessageKind::Notice);
    log.Drain();
    EXPECT_EQ(ListLines(log), std::vector<std::string>{"after"});
    EXPECT_EQ(Read(Path("log.txt")), "drained\npending\nafter\n");
    EXPECT_TRUE(log.LogToFile());
}

// --- SetLogFile ------------------------------------------------------------------

TEST_F(MessageLogTest, SetLogFileTable)
{
    enum class Before { NoFile, OpenA };
    struct Row {
        const char* what;
        Before before;
        bool save;
        std::string name;  // "A", "B", "" or "missing/x.txt", made a path below
        bool result;
        bool logToFile;
        std::string nameAfter;
        std::string aAfter;  // content of A after one more line "next" is added
        std::string bAfter;
    };
    const Row rows[] = {
        {"on, open, empty name", Before::OpenA, true, "", true, false, "", "old\n", ""},
        {"on, open, same name", Before::OpenA, true, "A", false, true, "A", "old\nnext\n", ""},
        {"on, open, other name", Before::OpenA, true, "B", true, true, "B", "old\n", "next\n"},
        {"on, open, other name unopenable", Before::OpenA, true, "missing/x.txt", false, false,
         "missing/x.txt", "old\n", ""},
        {"on, none, empty name", Before::NoFile, true, "", true, false, "", "", ""},
        {"on, none, name", Before::NoFile, true, "A", true, true, "A", "next\n", ""},
        {"on, none, name unopenable", Before::NoFile, true, "missing/x.txt", false, false, "missing/x.txt",
         "", ""},
        {"off, open, other name", Before::OpenA, false, "B", true, false, "B", "old\n", ""},
        {"off, open, same name", Before::OpenA, false, "A", true, false, "A", "old\n", ""},
        {"off, none, empty name", Before::NoFile, false, "", true, false, "", "", ""},
        {"off, none, name", Before::NoFile, false, "A", true, false, "A", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string a = Path("A.txt");
        const std::string b = Path("B.txt");
        fs::remove(a);
        fs::remove(b);
        auto path = [&](const std::string& n) {
            return n.empty() ? n : Path(n == "A" || n == "B" ? n + ".txt" : n);
        };
        MessageLog log;
        if (row.before == Before::OpenA) {
            ASSERT_TRUE(log.SetLogFile(true, a));
            log.AddLine("old", MessageKind::Notice);
        }
        EXPECT_EQ(log.SetLogFile(row.save, path(row.name)), row.result);
        EXPECT_EQ(log.LogToFile(), row.logToFile);
        EXPECT_EQ(log.LogFileName(), path(row.nameAfter));
        log.AddLine("next", MessageKind::Notice);
        EXPECT_EQ(Read(a), row.aAfter);
        EXPECT_EQ(Read(b), row.bAfter);
    }
}

TEST_F(MessageLogTest, LoggingStartsOffWithNoName)
{
    MessageLog log;
    EXPECT_FALSE(log.LogToFile());
    EXPECT_EQ(log.LogFileName(), "");
}

TEST_F(MessageLogTest, EnablingAppendsAfterExistingContent)
{
    std::ofstream(Path("old.log"), std::ios::binary) << "yesterday 1\nyesterday 2\n";
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, Path("old.log")));
    log.AddLine("today", MessageKind::Incoming);
    EXPECT_EQ(Read(Path("old.log")), "yesterday 1\nyesterday 2\ntoday\n");
}

// The open file is renamed behind the log's back: if the second request with the same name
// reopened the file, the next line would land in a new file under the old name.
TEST_F(MessageLogTest, SameNameTwiceKeepsTheOneOpenFile)
{
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, Path("a.txt")));
    fs::rename(Path("a.txt"), Path("moved.txt"));
    EXPECT_FALSE(log.SetLogFile(true, Path("a.txt")));
    log.AddLine("line", MessageKind::Notice);
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_EQ(Read(Path("moved.txt")), "line\n");
    EXPECT_TRUE(log.LogToFile());
}

TEST_F(MessageLogTest, NamesCompareExactly)
{
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, Path("a.txt")));
    EXPECT_TRUE(log.SetLogFile(true, Path("A.txt"))) << "case matters";
    EXPECT_EQ(log.LogFileName(), Path("A.txt"));
}

TEST_F(MessageLogTest, SaveOffThenOnAgainReopensTheKeptName)
{
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, Path("a.txt")));
    log.AddLine("1", MessageKind::Notice);
    ASSERT_TRUE(log.SetLogFile(false, log.LogFileName()));
    log.AddLine("not logged", MessageKind::Notice);
    EXPECT_TRUE(log.SetLogFile(true, log.LogFileName()));
    log.AddLine("2", MessageKind::Notice);
    EXPECT_EQ(Read(Path("a.txt")), "1\n2\n");
}

// --- Threads -----------------------------------------------------------------------

// Line "t<thread> s<sequence> <payload>": long enough that a torn or mixed line would show.
std::string StressLine(int thread, int seq)
{
    char head[32];
    std::snprintf(head, sizeof head, "t%d s%06d ", thread, seq);
    return head + std::string(120, static_cast<char>('a' + thread));
}

struct ParsedLine {
    int thread = -1;
    int seq = -1;
};

// Parses a line written by StressLine; thread -1 when it is not one whole such line.
ParsedLine ParseStressLine(const std::string& line)
{
    ParsedLine p;
    int t = -1, s = -1;
    if (std::sscanf(line.c_str(), "t%d s%d", &t, &s) != 2) return p;
    if (t < 0 || t > 9 || s < 0 || line != StressLine(t, s)) return p;
    p.thread = t;
    p.seq = s;
    return p;
}

// Checks that the lines of each thread come with rising sequence numbers.
void ExpectPerThreadOrder(const std::vector<std::string>& lines, const std::string& where)
{
    std::map<int, int> last;
    for (const auto& line : lines) {
        const ParsedLine p = ParseStressLine(line);
        ASSERT_GE(p.thread, 0) << where << ": not a whole line: " << line;
        const auto it = last.find(p.thread);
        const int previous = it == last.end() ? -1 : it->second;
        ASSERT_LT(previous, p.seq) << where << ": order of thread " << p.thread;
        last[p.thread] = p.seq;
    }
}

TEST_F(MessageLogTest, ConcurrentWritersFileSwitchesAndDrainsLoseNothing)
{
    constexpr int kWriters = 4;
    constexpr int kLinesPerWriter = 3000;
    const std::string a = Path("a.log");
    const std::string b = Path("b.log");

    MessageLog log;
    log.SetShowOutgoing(false);  // every third line is Outgoing and must vanish everywhere
    ASSERT_TRUE(log.SetLogFile(true, a));

    std::mutex readyMutex;
    std::condition_variable readyCv;
    bool ready = false;
    log.SetLinesReadyCallback([&] {
        std::lock_guard lock(readyMutex);
        ready = true;
        readyCv.notify_one();
    });

    std::atomic<int> writersLeft{kWriters};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([&, t] {
            static constexpr MessageKind kinds[] = {MessageKind::Incoming, MessageKind::Notice,
                                                    MessageKind::Outgoing};
            for (int s = 0; s < kLinesPerWriter; ++s) log.AddLine(StressLine(t, s), kinds[s % 3]);
            --writersLeft;
        });
    }
    std::thread switcher([&] {
        bool toB = true;
        int switches = 0;
        while (writersLeft.load() > 0 || switches < 2) {
            EXPECT_TRUE(log.SetLogFile(true, toB ? b : a));
            toB = !toB;
            ++switches;
        }
    });

    // The window side: wait for the announcement, then drain and check the model.
    while (writersLeft.load() > 0) {
        {
            std::unique_lock lock(readyMutex);
            readyCv.wait_for(lock, std::chrono::milliseconds(50), [&] { return ready; });
            ready = false;
        }
        log.Drain();
        EXPECT_LE(log.List().Count(), MessageList::kMaxLines);
        EXPECT_EQ(log.List().Selected(), static_cast<int>(log.List().Count()) - 1);
        ExpectPerThreadOrder(ListLines(log), "list");
    }
    for (auto& w : writers) w.join();
    switcher.join();
    log.SetLinesReadyCallback({});
    log.Drain();
    EXPECT_EQ(log.List().Count(), MessageList::kMaxLines);
    ExpectPerThreadOrder(ListLines(log), "list");

    // Every accepted line (the Incoming and Notice ones) is in exactly one file, once.
    std::map<std::pair<int, int>, int> seen;
    for (const std::string& file : {a, b}) {
        const auto lines = ReadLines(file);
        ExpectPerThreadOrder(lines, file);
        for (const auto& line : lines) {
            const ParsedLine p = ParseStressLine(line);
            ++seen[{p.thread, p.seq}];
        }
    }
    for (int t = 0; t < kWriters; ++t) {
        for (int s = 0; s < kLinesPerWriter; ++s) {
            const bool accepted = s % 3 != 2;
            const auto it = seen.find({t, s});
            const int count = it == seen.end() ? 0 : it->second;
            ASSERT_EQ(count, accepted ? 1 : 0) << "thread " << t << " line " << s;
        }
    }
}

}  // namespace
}  // namespace orvane
