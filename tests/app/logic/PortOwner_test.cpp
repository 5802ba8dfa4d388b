// The owner of a port: how the bus opens and opens again (one open at a time, on the opener
// thread, its result handed to the owner's thread), which bit-rate entry carries the mark, and
// that nothing reaches the window once the port is closed, stopped or gone.
#include "app/logic/PortOwner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace orvane {
namespace {

using Strings = std::vector<std::string>;

// The owner's thread is the test's: posted tasks wait here until the test runs them.
class PostedTasks {
public:
    // Hands the owner a poster that queues each task under the mutex and wakes WaitFor; tasks
    // posted from the opener thread wait until the test calls RunAll.
    PortOwner::Post Poster()
    {
        return [this](PortOwner::Task task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            posted_.notify_all();
        };
    }
    // Waits until count tasks wait. The bound only ends a broken test; no result depends on it.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(10), [&] { return tasks_.size() >= count; });
    }
    std::size_t Waiting()
    {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    void RunAll()
    {
        // Swaps the queue out under the lock and runs the tasks after releasing it, so a task that
        // posts again neither deadlocks nor runs in this pass.
        std::deque<PortOwner::Task> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (PortOwner::Task& task : tasks) task();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<PortOwner::Task> tasks_;
};

struct OwnerFixture {
    std::shared_ptr<test::FakeServer> server = std::make_shared<test::FakeServer>();
    PostedTasks posted;
    // posted must be declared above owner: members are built in declaration order, and the owner
    // is given posted's poster.
    std::unique_ptr<PortOwner> owner =
        std::make_unique<PortOwner>(test::RegistryWith(server), "can0", kSdoTimeout, posted.Poster());
    std::vector<int> results;

    // Each call returns a callback that appends the open's result code, so results shows how often
    // each open answered and with what.
    PortOwner::OpenDone Record()
    {
        return [this](int result) { results.push_back(result); };
    }
    // Runs the result of the open under way.
    void FinishOpen()
    {
        ASSERT_TRUE(posted.WaitFor(1));
        posted.RunAll();
    }
    // The first open at rate, finished.
    void OpenAt(const std::string& rate)
    {
        // Requires the open to start and answer 0, then clears results so later checks see only
        // what follows.
        ASSERT_EQ(owner->Open(0, "can0", rate, Record()).step, OpenStep::Started);
        FinishOpen();
        ASSERT_EQ(results, std::vector<int>{0});
        results.clear();
    }
    Strings Opens()
    {
        // The fake server's list of opens is read under its mutex, since opens are made on the
        // opener thread.
        std::lock_guard lock(server->mutex);
        return server->opens;
    }
};

// Open refuses with NothingToOpen when the card is kNoCard or the port or rate is empty, starting
// nothing; otherwise it starts, and its result arrives only through a posted task.
TEST(PortOwner, OpenNeedsCardPortAndRateAndAnswersLaterOnTheOwnersThread)
{
    const struct {
        int card;
        std::string port;
        std::string rate;
        OpenStep step;
    } cases[] = {
        {kNoCard, "can0", "125000", OpenStep::NothingToOpen},
        {0, "", "125000", OpenStep::NothingToOpen},
        {0, "can0", "", OpenStep::NothingToOpen},
        {0, "can0", "250000", OpenStep::Started},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.card) + " '" + c.port + "' '" + c.rate + "'");
        OwnerFixture f;
        const OpenStart start = f.owner->Open(c.card, c.port, c.rate, f.Record());
        EXPECT_EQ(start.step, c.step);
        EXPECT_TRUE(f.results.empty()) << "never inside the call";
        if (c.step != OpenStep::Started) {
            EXPECT_FALSE(f.owner->Opening());
            EXPECT_FALSE(f.owner->Connection().IsConnected());
            EXPECT_EQ(f.posted.Waiting(), 0u);
            continue;
        }
        EXPECT_TRUE(f.owner->Opening());
        f.FinishOpen();
        EXPECT_EQ(f.results, std::vector<int>{0});
        EXPECT_FALSE(f.owner->Opening());
        EXPECT_EQ(f.Opens(), Strings{"KVPortal+:can0@250000"});
        // The 250000 rate is the third menu entry, so the mark goes to entry 2.
        EXPECT_EQ(f.owner->CheckedBitRateEntry(), 2);
    }
}

TEST(PortOwner, FailedConnectGivesItsStatusAndNeverAnswers)
{
    OwnerFixture f;
    // An advise result of 7 makes the connect fail: Open returns NotConnected with
    // PortAdviseFailed, posts nothing and opens nothing.
    f.server->adviseResult = 7;
    const OpenStart start = f.owner->Open(0, "can0", "125000", f.Record());
    EXPECT_EQ(start.step, OpenStep::NotConnected);
    EXPECT_EQ(start.connectStatus, PortAdviseFailed);
    EXPECT_FALSE(f.owner->Opening());
    EXPECT_EQ(f.posted.Waiting(), 0u);
    EXPECT_TRUE(f.Opens().empty());
}

// Reopen with no entry reopens at the stored rate; with an entry it reopens at that menu rate and
// moves the mark; an entry with no menu rate, as 4 or -1, changes nothing and leaves the port
// open.
TEST(PortOwner, InitialiseAndSetBitrateShareOneSequence)
{
    const struct {
        const char* what;
        std::optional<int> entry;
        std::string reopened;  // the open that follows the first; empty: none
        std::optional<int> checked;
    } cases[] = {
        {"Initialise: the stored port and rate", std::nullopt, "KVPortal+:can0@125000", 1},
        {"50 kbit/s", 0, "KVPortal+:can0@50000", 0},
        {"500 kbit/s", 3, "KVPortal+:can0@500000", 3},
        {"no such entry", 4, "", 1},
        {"no such entry", -1, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnerFixture f;
        f.OpenAt("125000");
        std::optional<bool> openWhileReopening;
        // The hook runs while the fake server opens, recording whether the port was still open at
        // that moment.
        f.server->openHook = [&] { openWhileReopening = f.owner->Connection().IsPortOpen(); };
        const OpenStart start = f.owner->Reopen(c.entry, f.Record());
        if (c.reopened.empty()) {
            EXPECT_EQ(start.step, OpenStep::NothingToOpen);
            EXPECT_TRUE(f.owner->Connection().IsPortOpen()) << "the open port is left as it was";
            EXPECT_EQ(f.Opens(), Strings{"KVPortal+:can0@125000"});
        } else {
            EXPECT_EQ(start.step, OpenStep::Started);
            EXPECT_TRUE(f.owner->Opening());
            f.FinishOpen();
            EXPECT_EQ(openWhileReopening, false) << "closed before it opens again";
            EXPECT_EQ(f.results, std::vector<int>{0});
            EXPECT_TRUE(f.owner->Connection().IsPortOpen());
            EXPECT_EQ(f.Opens(), (Strings{"KVPortal+:can0@125000", c.reopened}));
        }
        EXPECT_EQ(f.owner->CheckedBitRateEntry(), c.checked);
    }
}

TEST(PortOwner, ReopenWhileAnOpenRunsDoesNothing)
{
    OwnerFixture f;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook blocks the opener thread until release is set, which keeps the first open under way
    // while Reopen is tried.
    f.server->openHook = [released] { released.wait(); };
    ASSERT_EQ(f.owner->Open(0, "can0", "125000", f.Record()).step, OpenStep::Started);
    // Both a plain reopen and one with a bit-rate entry are refused as Busy while the open runs.
    for (const std::optional<int> entry : {std::optional<int>(), std::optional<int>(2)}) {
        EXPECT_EQ(f.owner->Reopen(entry, f.Record()).step, OpenStep::Busy);
        EXPECT_TRUE(f.owner->Connection().IsConnected()) << "not closed under the running open";
    }
    release.set_value();
    f.FinishOpen();
    EXPECT_EQ(f.results, std::vector<int>{0});
    EXPECT_EQ(f.Opens(), Strings{"KVPortal+:can0@125000"});
    EXPECT_EQ(f.owner->CheckedBitRateEntry(), 1) << "the refused entry took no mark";
}

TEST(PortOwner, FailedReconnectKeepsTheMarkedEntryAndStartsNothing)
{
    OwnerFixture f;
    f.OpenAt("125000");
    // The connect fails on reopen: nothing new is opened, nothing is posted and the mark stays on
    // entry 1, the one for 125000.
    f.server->adviseResult = 3;
    const OpenStart start = f.owner->Reopen(3, f.Record());
    EXPECT_EQ(start.step, OpenStep::NotConnected);
    EXPECT_EQ(start.connectStatus, PortAdviseFailed);
    EXPECT_FALSE(f.owner->Opening());
    EXPECT_EQ(f.posted.Waiting(), 0u);
    EXPECT_EQ(f.owner->CheckedBitRateEntry(), 1);
    EXPECT_EQ(f.Opens(), Strings{"KVPortal+:can0@125000"});
}

// The mark shows only while the bus runs at a rate the menu lists: 500000 marks entry 3, but not
// when the fake interface refuses to set the rate, and 33333, which no entry holds, marks none.
TEST(PortOwner, MarkOnlyWhileTheBusRunsAtARateOfTheMenu)
{
    const struct {
        std::string rate;
        std::optional<std::string> refusal;
        std::optional<int> checked;
    } cases[] = {
        {"500000", std::nullopt, 3},
        {"500000", "the interface keeps its own rate", std::nullopt},
        {"33333", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        OwnerFixture f;
        f.server->bitRateRefusal = c.refusal;
        f.OpenAt(c.rate);
        EXPECT_EQ(f.owner->CheckedBitRateEntry(), c.checked);
    }
}

TEST(PortOwner, ClosePortDropsTheResultOfTheOpenUnderWay)
{
    OwnerFixture f;
    ASSERT_EQ(f.owner->Open(0, "can0", "125000", f.Record()).step, OpenStep::Started);
    ASSERT_TRUE(f.posted.WaitFor(1));  // the open ended; its result waits for the owner's thread
    // Closing while the result waits makes that queued task do nothing when it finally runs, and
    // ends the opening state.
    f.owner->ClosePort();
    f.posted.RunAll();
    EXPECT_TRUE(f.results.empty());
    EXPECT_FALSE(f.owner->Opening());
    EXPECT_FALSE(f.owner->Connection().IsConnected());
    // The port opens again afterwards: no open is left pending.
    EXPECT_EQ(f.owner->Reopen(std::nullopt, f.Record()).step, OpenStep::Started);
    f.FinishOpen();
    EXPECT_EQ(f.results, std::vector<int>{0});
}

// Queues the open's result, a log line report and a node list report, then destroys the owner;
// none of the three may reach its callback afterwards.
TEST(PortOwner, NothingPostedRunsOnceTheOwnerIsGone)
{
    OwnerFixture f;
    ASSERT_EQ(f.owner->Open(0, "can0", "125000", f.Record()).step, OpenStep::Started);
    ASSERT_TRUE(f.posted.WaitFor(1));  // the open's result
    int lines = 0;
    int changes = 0;
    f.owner->Watch({[&] { ++lines; }, [&] { ++changes; }});
    // With the log drained, the added line posts one report; with the added node and the open's
    // result that makes three.
    f.owner->Log().Drain();
    f.owner->Log().AddLine("a line", MessageKind::Notice);
    f.owner->Connection().Nodes().AddNode(5);
    ASSERT_EQ(f.posted.Waiting(), 3u);
    f.owner.reset();
    f.posted.RunAll();
    EXPECT_TRUE(f.results.empty());
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(changes, 0);
}

TEST(PortOwner, NodeListChangesMergeUntilTheOwnersThreadTakesThem)
{
    OwnerFixture f;
    int changes = 0;
    f.owner->Watch({{}, [&] { ++changes; }});
    // Three additions before the owner's thread runs post a single task, reported as one change;
    // after that task runs, the next addition posts again.
    for (int node : {5, 6, 7}) f.owner->Connection().Nodes().AddNode(node);
    EXPECT_EQ(f.posted.Waiting(), 1u);
    f.posted.RunAll();
    EXPECT_EQ(changes, 1);
    f.owner->Connection().Nodes().AddNode(8);
    EXPECT_EQ(f.posted.Waiting(), 1u) << "a change after the take is reported again";
    f.posted.RunAll();
    EXPECT_EQ(changes, 2);
}

// Stop cancels reports already queued and keeps later log lines and node changes from posting
// anything; a second owner shows that Stop also halts a running timed sync.
TEST(PortOwner, StopEndsEveryReportAndTimedSync)
{
    OwnerFixture f;
    f.OpenAt("125000");
    int lines = 0;
    int changes = 0;
    f.owner->Watch({[&] { ++lines; }, [&] { ++changes; }});
    f.owner->Log().Drain();
    f.owner->Log().AddLine("a line before the stop", MessageKind::Notice);
    f.owner->Connection().Nodes().AddNode(5);
    ASSERT_EQ(f.posted.Waiting(), 2u);
    f.owner->Stop();
    f.posted.RunAll();
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(changes, 0);
    f.owner->Log().Drain();
    f.owner->Log().AddLine("a line after the stop", MessageKind::Notice);
    f.owner->Connection().Nodes().AddNode(6);
    EXPECT_EQ(f.posted.Waiting(), 0u);

    OwnerFixture timed;
    timed.OpenAt("125000");
    // Sets the interval and turns timed sync on, both asserted to succeed, so the Stop below has a
    // running sync to end.
    ASSERT_TRUE(timed.owner->ApplySyncInterval(60));
    ASSERT_TRUE(timed.owner->ToggleTimedSync());
    ASSERT_TRUE(timed.owner->Sync().Running());
    timed.owner->Stop();
    EXPECT_FALSE(timed.owner->Sync().Running());
}

}  // namespace
}  // namespace orvane
