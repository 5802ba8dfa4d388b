#include "traffic/MessageLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

#include "support/FileSizeCap.h"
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
        log.FlushLogFile();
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
    log.FlushLogFile();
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
        std::string reason;  // why the file could not be opened
        bool logToFile;
        std::string nameAfter;
        std::string aAfter;  // content of A after one more line "next" is added
        std::string bAfter;
    };
    const std::string missing = "No such file or directory";
    const Row rows[] = {
        {"on, open, empty name", Before::OpenA, true, "", true, "", false, "", "old\n", ""},
        {"on, open, same name", Before::OpenA, true, "A", false, "", true, "A", "old\nnext\n", ""},
        {"on, open, other name", Before::OpenA, true, "B", true, "", true, "B", "old\n", "next\n"},
        {"on, open, other name unopenable", Before::OpenA, true, "missing/x.txt", false, missing, false,
         "missing/x.txt", "old\n", ""},
        {"on, none, empty name", Before::NoFile, true, "", true, "", false, "", "", ""},
        {"on, none, name", Before::NoFile, true, "A", true, "", true, "A", "next\n", ""},
        {"on, none, name unopenable", Before::NoFile, true, "missing/x.txt", false, missing, false,
         "missing/x.txt", "", ""},
        {"off, open, other name", Before::OpenA, false, "B", true, "", false, "B", "old\n", ""},
        {"off, open, same name", Before::OpenA, false, "A", true, "", false, "A", "old\n", ""},
        {"off, none, empty name", Before::NoFile, false, "", true, "", false, "", "", ""},
        {"off, none, name", Before::NoFile, false, "A", true, "", false, "A", "", ""},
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
        const LogFileResult result = log.SetLogFile(row.save, path(row.name));
        EXPECT_EQ(static_cast<bool>(result), row.result);
        EXPECT_EQ(result.error.value_or(""), row.reason);
        EXPECT_EQ(log.LogToFile(), row.logToFile);
        EXPECT_EQ(log.LogFileName(), path(row.nameAfter));
        log.AddLine("next", MessageKind::Notice);
        log.FlushLogFile();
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
    log.FlushLogFile();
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
    log.FlushLogFile();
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
    log.FlushLogFile();
    EXPECT_EQ(Read(Path("a.txt")), "1\n2\n");
}

// --- Log file troubles -------------------------------------------------------------

// Lines dropped from the file, as the drop notices among lines say; -1 when a line is neither
// such a notice nor a data line (one starting with "line ").
int DroppedCount(const std::vector<std::string>& lines)
{
    const std::string head = " Log file ";
    int total = 0;
    for (const auto& line : lines) {
        if (line.rfind("line ", 0) == 0) continue;
        const std::size_t colon = line.rfind(": ");
        if (line.rfind(head, 0) != 0 || colon == std::string::npos) return -1;
        std::istringstream rest(line.substr(colon + 2));
        int count = 0;
        std::string tail;
        rest >> count;
        std::getline(rest, tail);
        const char* expected = count == 1 ? " line was not written (writing fell behind)"
                                          : " lines were not written (writing fell behind)";
        if (count <= 0 || tail != expected) return -1;
        total += count;
    }
    return total;
}

// A full disk (here /dev/full) is said once in the list, as an error naming the file and the
// reason; logging is then off, the name is kept, and choosing the file again is a new try.
TEST_F(MessageLogTest, WriteErrorIsSaidOnceAndStopsLogging)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string error = "*ERROR*: Log file /dev/full: No space left on device; logging stopped";
    MessageLog log;
    ASSERT_TRUE(log.SetLogFile(true, "/dev/full"));
    EXPECT_TRUE(log.LogToFile());
    log.AddLine("first", MessageKind::Incoming);
    log.FlushLogFile();
    EXPECT_FALSE(log.LogToFile());
    EXPECT_EQ(log.LogFileName(), "/dev/full");
    for (int i = 0; i < 3; ++i) log.AddLine("later", MessageKind::Incoming);
    log.FlushLogFile();
    log.Drain();
    EXPECT_EQ(ListLines(log), (std::vector<std::string>{"first", error, "later", "later", "later"}));

    EXPECT_TRUE(log.SetLogFile(true, "/dev/full")) << "not 'the same file': logging had stopped";
    EXPECT_TRUE(log.LogToFile());
    log.AddLine("again", MessageKind::Incoming);
    log.FlushLogFile();
    log.Drain();
    EXPECT_EQ(ListLines(log).back(), error);
    EXPECT_FALSE(log.LogToFile());
}

// The disk fills up while lines pour in: the file keeps whole lines only, in order, one error
// notice goes to the list, and a new file of the same name after space returns starts cleanly.
TEST_F(MessageLogTest, DiskFullLeavesOnlyWholeLinesInTheFile)
{
    const std::string name = Path("full.log");
    Write(name, "old\n");
    MessageLog log(std::size_t{64} << 20);
    std::vector<std::string> lines;
    {
        test::FileSizeCap cap(5000);
        ASSERT_TRUE(cap.Ok());
        ASSERT_TRUE(log.SetLogFile(true, name));
        // 90 lines of 60 to 95 bytes: more than fits, fewer than the list's 100.
        for (int i = 0; i < 90; ++i) {
            lines.push_back("line " + std::to_string(i) + " " + std::string(50 + i % 37, 'x'));
            log.AddLine(lines.back(), MessageKind::Incoming);
        }
        log.FlushLogFile();
    }
    EXPECT_FALSE(log.LogToFile());
    const std::vector<std::string> inFile = ReadLines(name);
    const std::string text = Read(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_LE(text.size(), 5000u);
    EXPECT_GT(text.size(), 5000u - 96) << "whole lines up to the cap are kept, not the batch dropped";
    ASSERT_GE(inFile.size(), 1u);
    EXPECT_EQ(inFile[0], "old");
    for (std::size_t i = 1; i < inFile.size(); ++i) ASSERT_EQ(inFile[i], lines[i - 1]) << "line " << i;
    log.Drain();
    int errors = 0;
    for (const auto& line : ListLines(log))
        errors += line.rfind("*ERROR*: Log file " + name + ": File too large", 0) == 0;
    EXPECT_EQ(errors, 1);

    ASSERT_TRUE(log.SetLogFile(true, name));
    log.AddLine("after", MessageKind::Incoming);
    log.FlushLogFile();
    EXPECT_EQ(ReadLines(name).back(), "after");
    EXPECT_EQ(ReadLines(name).size(), inFile.size() + 1);
}

// A real file system that fills up (a small tmpfs that the virtual-machine run mounts and names in
// ORVANE_TINY_FS): the file keeps whole lines only, in order, the list says so once, and after space
// returns the next line starts on a line of its own.
TEST_F(MessageLogTest, FullFileSystemLeavesOnlyWholeLinesAndWritesOnAfterSpaceReturns)
{
    const char* tiny = std::getenv("ORVANE_TINY_FS");
    if (tiny == nullptr) GTEST_SKIP() << "needs a small file system of its own (ORVANE_TINY_FS)";
    const std::string name = std::string(tiny) + "/full.log";
    const std::string filler = std::string(tiny) + "/filler";
    std::remove(name.c_str());
    Write(filler, std::string(8192, 'f'));
    MessageLog log(std::size_t{64} << 20);
    ASSERT_TRUE(log.SetLogFile(true, name));
    std::vector<std::string> lines;
    for (int i = 0; i < 2000 && log.LogToFile(); ++i) {
        lines.push_back("line " + std::to_string(i) + " " + std::string(50 + i % 37, 'x'));
        log.AddLine(lines.back(), MessageKind::Incoming);
        if (i % 50 == 49) log.FlushLogFile();
    }
    log.FlushLogFile();
    EXPECT_FALSE(log.LogToFile()) << "the file system never filled up";
    const std::string text = Read(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> inFile = ReadLines(name);
    for (std::size_t i = 0; i < inFile.size(); ++i) ASSERT_EQ(inFile[i], lines[i]) << "line " << i;
    log.Drain();
    int errors = 0;
    for (const auto& line : ListLines(log))
        errors += line.rfind("*ERROR*: Log file " + name + ": No space left on device", 0) == 0;
    EXPECT_EQ(errors, 1);

    std::remove(filler.c_str());
    ASSERT_TRUE(log.SetLogFile(true, name));
    log.AddLine("after", MessageKind::Incoming);
    log.FlushLogFile();
    EXPECT_TRUE(log.LogToFile());
    EXPECT_EQ(ReadLines(name).back(), "after");
    EXPECT_EQ(ReadLines(name).size(), inFile.size() + 1);
}

// With no room at all in the queue every line is dropped from the file, yet each reaches the
// list; the file and the list say how many went missing.
TEST_F(MessageLogTest, DroppedLinesStillReachTheListAndAreCounted)
{
    MessageLog log(0);
    ASSERT_TRUE(log.SetLogFile(true, Path("slow.log")));
    for (int i = 0; i < 50; ++i) log.AddLine("line " + std::to_string(i), MessageKind::Incoming);
    log.FlushLogFile();
    EXPECT_TRUE(log.LogToFile()) << "dropping is no reason to stop";
    log.Drain();
    const auto listed = ListLines(log);
    EXPECT_EQ(DroppedCount(ReadLines(Path("slow.log"))), 50);
    EXPECT_EQ(DroppedCount(listed), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), "line " + std::to_string(i)), listed.end()) << i;
    }
}

// The log goes while its writer still holds lines (and, with no queue, while it still reports
// drops into the log): everything queued is written first, nothing freed is touched.
TEST_F(MessageLogTest, DestroyedLogWritesWhatIsQueued)
{
    for (const std::size_t queueBytes : {std::size_t{64} << 20, std::size_t{0}}) {
        SCOPED_TRACE(queueBytes);
        const std::string name = Path("closing" + std::to_string(queueBytes) + ".log");
        {
            MessageLog log(queueBytes);
            log.SetLinesReadyCallback([] {});
            ASSERT_TRUE(log.SetLogFile(true, name));
            for (int i = 0; i < 2000; ++i) log.AddLine("line " + std::to_string(i), MessageKind::Incoming);
        }
        const auto lines = ReadLines(name);
        if (queueBytes == 0) {
            EXPECT_EQ(DroppedCount(lines), 2000);
        } else {
            ASSERT_EQ(lines.size(), 2000u);
            for (int i = 0; i < 2000; ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i));
        }
    }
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

    // A queue that holds every line: the writer may fall behind here, but nothing may be dropped.
    MessageLog log(std::size_t{64} << 20);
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
    log.FlushLogFile();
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
