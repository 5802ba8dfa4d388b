/*
 * Checks the replay of recorded CAN trace entries. ReplaySchedule turns each entry's stamp into a
 * due time, measured from the start of a pass and scaled by speed, with paused time added on.
 * TraceReplay opens a reader through a ReplayOpener and hands each frame to a ReplaySend; after
 * Start it runs on its own until Wait returns a ReplayResult, while Pause, Resume, Stop and
 * Snapshot can be called from the test thread. JumpingClock stands in for real time, so due times
 * come out exactly and without sleeping. BusRecord keeps each identifier that was taken and the
 * clock reading at that moment.
 */
#include "trace/TraceReplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Stamps count 10000 ticks per millisecond, so an offset of 250 ms lies 2,500,000 ticks past
// kRecordStart.
constexpr std::uint64_t kTicksPerMs = 10000;
// An arbitrary recording start (the stamps of a real log are far from 0).
constexpr std::uint64_t kRecordStart = 133000000000000000ULL;

// The identifier is also put in the single data byte, so the order in which frames reach the bus
// can be checked. The kind defaults to Received.
TraceFileEntry FrameAt(std::uint64_t ms, int id, TraceKind kind = TraceKind::Received)
{
    TraceFileEntry entry;
    entry.frame.timeStamp = kRecordStart + ms * kTicksPerMs;
    entry.frame.cobId = static_cast<std::uint16_t>(id);
    entry.frame.dlc = 1;
    entry.frame.data[0] = static_cast<std::uint8_t>(id);
    entry.kind = kind;
    return entry;
}

// Identifiers count up from 0x100 in list order. For example, {0, 10, 30} gives 0x100, 0x101 and
// 0x102, which are the ids the tests expect back.
std::vector<TraceFileEntry> FramesAt(std::initializer_list<std::uint64_t> ms)
{
    std::vector<TraceFileEntry> entries;
    int id = 0x100;
    for (std::uint64_t at : ms) entries.push_back(FrameAt(at, id++));
    return entries;
}

// The entries are captured by value, so every open yields a new reader over the same list. The
// error string is never set, so opening always succeeds.
ReplayOpener ListOpener(std::vector<TraceFileEntry> entries)
{
    return [entries](std::string&) { return std::make_unique<TraceListReader>(entries); };
}

// Time that only moves when the replay waits (to the deadline at once) or the test moves it: the
// schedule is seen exactly, without real waiting.
class JumpingClock : public ReplayClock {
public:
    // The count starts at 0, so Now and Elapsed read as time since the clock was built.
    ReplayTime Now() override { return ReplayTime(ReplayTime::duration(now_.load())); }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, ReplayTime deadline,
                   const std::function<bool()>& interrupted) override
    {
        // Jumps straight to the deadline instead of blocking on the condition variable. Nothing
        // happens when the wait is interrupted or the deadline has already passed, so time never
        // runs backwards.
        if (!interrupted() && deadline > Now()) now_.store(deadline.time_since_epoch().count());
    }
    // Used to model how long a send takes or how long a pause lasts. Every later due time is then
    // compared against the moved clock.
    void Advance(ReplayTime::duration by) { now_.fetch_add(by.count()); }
    Ms Elapsed() const { return std::chrono::duration_cast<Ms>(ReplayTime::duration(now_.load())); }

private:
    // Atomic because the replay and the test thread both read it and move it.
    std::atomic<ReplayTime::duration::rep> now_{0};
};

// What reached the bus: each frame's identifier and the clock's time when it was handed over.
struct BusRecord {
    // Guards ids and times, since the sender runs on the replay's side while the test reads the
    // results.
    std::mutex mutex;
    std::vector<int> ids;
    std::vector<Ms> times;

    // A null clock records only identifiers, which is what the steady-clock test needs. sendTakes
    // moves the clock after each accepted send. A frame whose cobId equals refuseId is rejected
    // with reason "bus off" and is not recorded.
    ReplaySend Sender(JumpingClock* clock, Ms sendTakes = 0ms, int refuseId = -1)
    {
        return [this, clock, sendTakes, refuseId](CanFrame& frame, std::string& reason) {
            std::lock_guard lock(mutex);
            if (frame.cobId == refuseId) {
                reason = "bus off";
                return false;
            }
            ids.push_back(frame.cobId);
            if (clock != nullptr) {
                times.push_back(clock->Elapsed());
                clock->Advance(sendTakes);
            }
            return true;
        };
    }
};

// Polls once per real millisecond for at most 10 s. It returns false on timeout, so an ASSERT
// fails instead of the test hanging.
template <class Predicate>
bool WaitFor(Predicate predicate)
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// --- The schedule -------------------------------------------------------------

TEST(ReplaySchedule, FramesAreDueAtTheirOffsetDividedByTheSpeed)
{
    struct Row {
        double speed;
        std::uint64_t offsetMs;
        Ms due;
    };
    // The due time is offset divided by speed: 1000 ms at speed 10 gives 100 ms, and 100 ms at 0.5
    // gives 200 ms. At speed 0 every frame is due at the start.
    const Row rows[] = {
        {1.0, 0, 0ms},       {1.0, 250, 250ms}, {1.0, 3600000, 3600000ms}, {2.0, 250, 125ms},
        {10.0, 1000, 100ms}, {0.5, 100, 200ms}, {0.0, 5000, 0ms},  // as fast as possible
    };
    // The start is not zero, which shows that Due is measured from Begin and not from the clock's
    // origin.
    const ReplayTime start = ReplayTime(7s);
    for (const Row& row : rows) {
        ReplaySchedule schedule(row.speed);
        schedule.Begin(start, kRecordStart);
        EXPECT_EQ(schedule.Due(kRecordStart + row.offsetMs * kTicksPerMs) - start, row.due)
            << "speed " << row.speed << ", offset " << row.offsetMs << " ms";
    }
}

// A stamp centuries after the first (a hostile file) is due far away, never wrapped round to now.
TEST(ReplaySchedule, AStampFarAwayIsDueFarAway)
{
    ReplaySchedule schedule(0.01);
    schedule.Begin(ReplayTime(1s), kRecordStart);
    // At speed 0.01 the largest stamp must land more than a year ahead and must not overflow into
    // a time near the start.
    EXPECT_GT(schedule.Due(~std::uint64_t{0}), ReplayTime(1s) + std::chrono::hours(24 * 365));
}

TEST(ReplaySchedule, AStampBeforeTheFirstIsDueAtOnce)
{
    ReplaySchedule schedule(1.0);
    schedule.Begin(ReplayTime(1s), kRecordStart);
    // A stamp 50 ms before the recording start is clamped to the pass start and never lands before
    // it.
    EXPECT_EQ(schedule.Due(kRecordStart - 50 * kTicksPerMs), ReplayTime(1s));
}

TEST(ReplaySchedule, APauseMovesEveryLaterFrameByItsLength)
{
    ReplaySchedule schedule(2.0);
    schedule.Begin(ReplayTime(0s), kRecordStart);
    schedule.Pause(ReplayTime(100ms));
    EXPECT_TRUE(schedule.Paused());
    schedule.Pause(ReplayTime(200ms));  // a second pause does not restart the first
    schedule.Resume(ReplayTime(400ms));
    schedule.Resume(ReplayTime(900ms));  // nor does a second resume count again
    EXPECT_FALSE(schedule.Paused());
    // At speed 2, 1000 ms becomes 500 ms. Only the first pause (100 to 400 ms) counts, adding 300
    // ms; the repeated Pause and Resume calls change nothing.
    EXPECT_EQ(schedule.Due(kRecordStart + 1000 * kTicksPerMs), ReplayTime(800ms));  // 500 + 300 paused
}

TEST(ReplaySchedule, APauseInForceAtANewPassCountsFromThatPass)
{
    ReplaySchedule schedule(1.0);
    schedule.Pause(ReplayTime(1s));
    schedule.Begin(ReplayTime(5s), kRecordStart);
    EXPECT_TRUE(schedule.Paused());
    schedule.Resume(ReplayTime(6s));
    // The pause began before Begin, so only 5 s to 6 s is counted, and 10 ms at speed 1 lands at 6
    // s + 10 ms.
    EXPECT_EQ(schedule.Due(kRecordStart + 10 * kTicksPerMs), ReplayTime(6s + 10ms));
}

// --- The replay -------------------------------------------------------------

TEST(TraceReplay, SendsInOrderAtTheRecordingsTimingScaledBySpeed)
{
    struct Row {
        double speed;
        std::vector<Ms> times;
    };
    // The two frames stamped at 30 ms go out at the same clock time but keep their recorded order.
    // At speed 0 everything goes out at 0 ms.
    const Row rows[] = {{1.0, {0ms, 10ms, 30ms, 30ms, 100ms}},
                        {2.0, {0ms, 5ms, 15ms, 15ms, 50ms}},
                        {0.0, {0ms, 0ms, 0ms, 0ms, 0ms}}};
    for (const Row& row : rows) {
        JumpingClock clock;
        BusRecord bus;
        // The options are the speed and the number of passes over the recording. The test below
        // with three passes sends each frame three times.
        TraceReplay replay(ListOpener(FramesAt({0, 10, 30, 30, 100})), bus.Sender(&clock), {row.speed, 1},
                           clock);
        replay.Start();
        const ReplayResult result = replay.Wait();
        EXPECT_EQ(bus.ids, (std::vector<int>{0x100, 0x101, 0x102, 0x103, 0x104})) << row.speed;
        EXPECT_EQ(bus.times, row.times) << "speed " << row.speed;
        EXPECT_EQ(result.sent, 5u);
        EXPECT_TRUE(result.Clean());
        EXPECT_EQ(replay.Snapshot().state, ReplayState::Finished);
    }
}

// Each frame is due at its offset from the start, not from the previous send: a slow send makes
// frames late, never the whole rest of the recording later and later.
TEST(TraceReplay, ASlowSendDoesNotShiftTheFramesAfterIt)
{
    struct Row {
        Ms sendTakes;
        std::vector<Ms> times;
    };
    // A 5 ms send fits inside the 10 ms gaps, so every frame is on time. With 15 ms sends each
    // frame is already due when the previous send returns, so it goes out at once: 0, 15, 30, 45.
    const Row rows[] = {{5ms, {0ms, 10ms, 20ms, 30ms}}, {15ms, {0ms, 15ms, 30ms, 45ms}}};
    for (const Row& row : rows) {
        JumpingClock clock;
        BusRecord bus;
        TraceReplay replay(ListOpener(FramesAt({0, 10, 20, 30})), bus.Sender(&clock, row.sendTakes), {},
                           clock);
        replay.Start();
        replay.Wait();
        EXPECT_EQ(bus.times, row.times) << "a send taking " << row.sendTakes.count() << " ms";
    }
}

TEST(TraceReplay, EachLoopPlaysTheRecordingAgainWithItsOwnTiming)
{
    JumpingClock clock;
    BusRecord bus;
    int opened = 0;
    const std::vector<TraceFileEntry> entries = FramesAt({0, 20});
    // Counts how many times the recording is opened.
    ReplayOpener opener = [&](std::string&) {
        ++opened;
        return std::make_unique<TraceListReader>(entries);
    };
    TraceReplay replay(opener, bus.Sender(&clock), {1.0, 3}, clock);
    replay.Start();
    const ReplayResult result = replay.Wait();
    EXPECT_EQ(result.sent, 6u);
    // Each pass begins where the last one ended: the second pass starts at 20 ms, so its frames go
    // out at 20 and 40.
    EXPECT_EQ(bus.times, (std::vector<Ms>{0ms, 20ms, 20ms, 40ms, 40ms, 60ms}));
    EXPECT_EQ(opened, 4);  // counted once, then one pass per loop
    const ReplayProgress progress = replay.Snapshot();
    // The total is 2 frames times 3 passes.
    EXPECT_EQ(progress.total, 6u);
    EXPECT_EQ(progress.loop, 3);
}

TEST(TraceReplay, ARecordingWithoutFramesIsReadOnceWhateverTheLoops)
{
    JumpingClock clock;
    BusRecord bus;
    int opened = 0;
    // The recording holds only a notice. It is opened twice, once to count and once for a single
    // pass, even though a million passes were asked for, and nothing is sent.
    ReplayOpener opener = [&](std::string&) {
        ++opened;
        return std::make_unique<TraceListReader>(
            std::vector<TraceFileEntry>{FrameAt(0, 0, TraceKind::Notice)});
    };
    TraceReplay replay(opener, bus.Sender(&clock), {1.0, 1000000}, clock);
    replay.Start();
    const ReplayResult result = replay.Wait();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(result.sent, 0u);
    EXPECT_EQ(result.notices, 1u);
}

TEST(TraceReplay, NoticesOfALogAreNotSent)
{
    JumpingClock clock;
    BusRecord bus;
    // Notice and Error entries are not sent. Sent entries are replayed just like Received ones.
    std::vector<TraceFileEntry> entries = {FrameAt(0, 0x181), FrameAt(5, 0, TraceKind::Notice),
                                           FrameAt(6, 0, TraceKind::Error),
                                           FrameAt(10, 0x601, TraceKind::Sent)};
    TraceReplay replay(ListOpener(entries), bus.Sender(&clock), {1.0, 2}, clock);
    replay.Start();
    const ReplayResult result = replay.Wait();
    EXPECT_EQ(bus.ids, (std::vector<int>{0x181, 0x601, 0x181, 0x601}));
    EXPECT_EQ(result.notices, 2u);  // counted once, not per loop
    EXPECT_EQ(replay.Snapshot().total, 4u);
    EXPECT_TRUE(result.Clean());
}

TEST(TraceReplay, RefusedFramesAreCountedWithTheFirstReasonAndTheRestGoesOn)
{
    JumpingClock clock;
    BusRecord bus;
    // 0x101 is refused on both passes. The other three frames go out each time, so sent is 6 and
    // refused is 2. firstRefusal keeps the first reason given.
    TraceReplay replay(ListOpener(FramesAt({0, 1, 2, 3})), bus.Sender(&clock, 0ms, 0x101), {1.0, 2}, clock);
    replay.Start();
    const ReplayResult result = replay.Wait();
    EXPECT_EQ(bus.ids, (std::vector<int>{0x100, 0x102, 0x103, 0x100, 0x102, 0x103}));
    EXPECT_EQ(result.sent, 6u);
    EXPECT_EQ(result.refused, 2u);
    EXPECT_EQ(result.firstRefusal, "bus off");
    EXPECT_EQ(replay.Snapshot().refused, 2u);
    EXPECT_FALSE(result.Clean());
}

// A reader whose file ends in a fault after its entries, with lines passed over on the way.
class FaultyReader : public TraceListReader {
public:
    // Yields its entries like TraceListReader, then reports a fixed error and skipped count
    // through the overridden Error and Skipped.
    FaultyReader(std::vector<TraceFileEntry> entries, std::string error, std::uint64_t skipped)
        : TraceListReader(std::move(entries)), error_(std::move(error)), skipped_(skipped)
    {
    }
    std::string Error() const override { return error_; }
    std::uint64_t Skipped() const override { return skipped_; }

private:
    std::string error_;
    std::uint64_t skipped_;
};

TEST(TraceReplay, FileFaultsEndTheReplayAndAreReported)
{
    struct Row {
        const char* name;
        std::string error;
        std::uint64_t skipped;
        bool opens;
        std::uint64_t sent;
    };
    // A file error ends the replay after the first pass's two frames. Skipped lines alone let both
    // passes run but still make the result unclean. A failed open sends nothing. None of these
    // counts as stopped.
    const Row rows[] = {
        {"truncated", "truncated block at byte 96", 0, true, 2},  // the frames before it went out
        {"lines passed over", "", 3, true, 4},                    // both loops run
        {"cannot open", "not a candump log or capture file", 0, false, 0},
    };
    for (const Row& row : rows) {
        JumpingClock clock;
        BusRecord bus;
        // When row.opens is false, fills in the error and returns null, which is how an open that
        // fails is reported.
        ReplayOpener opener = [&](std::string& error) -> std::unique_ptr<TraceFileReader> {
            if (!row.opens) {
                error = row.error;
                return nullptr;
            }
            return std::make_unique<FaultyReader>(FramesAt({0, 10}), row.error, row.skipped);
        };
        TraceReplay replay(opener, bus.Sender(&clock), {1.0, 2}, clock);
        replay.Start();
        const ReplayResult result = replay.Wait();
        EXPECT_EQ(result.sent, row.sent) << row.name;
        EXPECT_EQ(result.fileError, row.error) << row.name;
        EXPECT_EQ(result.skipped, row.skipped) << row.name;
        EXPECT_FALSE(result.stopped) << row.name;
        EXPECT_FALSE(result.Clean()) << row.name;
    }
}

TEST(TraceReplay, NothingGoesOutWhilePausedAndTheClockStopsMeanwhile)
{
    JumpingClock clock;
    BusRecord bus;
    std::atomic<TraceReplay*> self{nullptr};
    // Wraps the recording sender and pauses the replay from inside the send that takes 0x101. The
    // pointer is set after construction but before Start, and it is read on the replay's side.
    ReplaySend send = [&, inner = bus.Sender(&clock)](CanFrame& frame, std::string& reason) {
        const bool taken = inner(frame, reason);
        if (frame.cobId == 0x101) self.load()->Pause();  // paused right after the second frame
        return taken;
    };
    TraceReplay replay(ListOpener(FramesAt({0, 10, 30})), send, {}, clock);
    self = &replay;
    replay.Start();
    ASSERT_TRUE(WaitFor([&] { return replay.Snapshot().state == ReplayState::Paused; }));
    // The pause began with the clock at 10 ms, so resuming at 1010 ms counts a 1000 ms pause. The
    // third frame, due at 30 ms, moves to 1030 ms.
    clock.Advance(1s);  // a second paused: the third frame moves by that much
    EXPECT_EQ(replay.Snapshot().sent, 2u);
    replay.Resume();
    const ReplayResult result = replay.Wait();
    EXPECT_EQ(result.sent, 3u);
    EXPECT_EQ(bus.times, (std::vector<Ms>{0ms, 10ms, 1030ms}));
}

TEST(TraceReplay, PausedBeforeItStartsItSendsNothingUntilResumed)
{
    JumpingClock clock;
    BusRecord bus;
    TraceReplay replay(ListOpener(FramesAt({0, 10})), bus.Sender(&clock), {}, clock);
    // Pausing before Start makes the replay enter the Paused state as soon as it starts.
    replay.Pause();
    replay.Start();
    ASSERT_TRUE(WaitFor([&] { return replay.Snapshot().state == ReplayState::Paused; }));
    std::this_thread::sleep_for(20ms);  // given the chance, nothing goes out
    EXPECT_EQ(replay.Snapshot().sent, 0u);
    replay.Resume();
    EXPECT_EQ(replay.Wait().sent, 2u);
}

// On the steady clock: the second frame is an hour away; Stop (and the destructor) end the wait.
TEST(TraceReplay, StopEndsTheWaitForTheNextFrame)
{
    // Either Stop followed by Wait, or just leaving scope, must end the hour-long wait. In both
    // cases the completion callback must see stopped set and one frame sent.
    for (const bool destroy : {false, true}) {
        BusRecord bus;
        std::atomic<bool> done{false};
        {
            // No clock is passed here, so the replay waits on real time.
            TraceReplay replay(ListOpener(FramesAt({0, 3600000})), bus.Sender(nullptr), {});
            replay.Start([&](const ReplayResult& result) {
                EXPECT_TRUE(result.stopped);
                EXPECT_EQ(result.sent, 1u);
                done = true;
            });
            // Waits until the first frame is out, so that the replay is blocked waiting for the
            // second one.
            ASSERT_TRUE(WaitFor([&] { return replay.Snapshot().sent == 1; }));
            if (!destroy) {
                replay.Stop();
                const ReplayResult result = replay.Wait();
                EXPECT_TRUE(result.stopped);
                EXPECT_FALSE(result.Clean());
            }
        }
        // Shows that the callback also runs when the destructor ends the replay.
        EXPECT_TRUE(done) << (destroy ? "destructor" : "Stop");
        // The frame stamped an hour later never went out.
        EXPECT_EQ(bus.ids.size(), 1u);
    }
}

}  // namespace
}  // namespace orvane
