// The trace filter: each part alone and combined, over a small trace of every kind of entry, both on
// the calling thread and through the worker run; the run's batches, its stop, and a run beside
// writers.
#include "trace/TraceFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "trace/TraceFilterRun.h"
#include "traffic/DisplayFormat.h"

namespace orvane {
namespace {

using Numbers = std::vector<std::uint64_t>;

// A standard frame at time 1000 whose dlc is the byte count.
CanFrame Base(std::uint16_t id, std::vector<std::uint8_t> bytes)
{
    CanFrame frame;
    frame.cobId = id;
    frame.timeStamp = 1000;
    frame.dlc = static_cast<std::uint8_t>(bytes.size());
    frame.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return frame;
}

// One entry of each kind the filter tells apart; the comments give the entry numbers.
void FillSmallTrace(FrameStore& store)
{
    store.Append(Base(0x000, {0x01, 0x00}), TraceKind::Received);                          // 0 NMT
    store.Append(Base(0x080, {}), TraceKind::Received);                                    // 1 SYNC
    store.Append(Base(0x085, {0, 0x10, 1, 0, 0, 0, 0, 0}), TraceKind::Received);           // 2 EMCY node 5
    store.Append(Base(0x205, {0x11}), TraceKind::Sent);                                    // 3 RPDO1 node 5
    store.Append(Base(0x185, {0x22, 0x33}), TraceKind::Received);                          // 4 TPDO1 node 5
    store.Append(Base(0x603, {0x40, 0x00, 0x10, 0, 0, 0, 0, 0}), TraceKind::Received);     // 5 SDO node 3
    store.Append(Base(0x583, {0x43, 0x00, 0x10, 0, 0x91, 1, 3, 0}), TraceKind::Received);  // 6 SDO node 3
    store.Append(Base(0x705, {0x00}), TraceKind::Received);                                // 7 boot-up node 5
    store.Append(Base(0x7e5, {0x04, 0x01}), TraceKind::Received);                          // 8 LSS
    store.Append(Base(0x7f0, {}), TraceKind::Received);                                    // 9 other
    store.AppendNotice(1000, "Bus can0 is functioning correctly", false);                  // 10
    store.AppendNotice(1000, "Lost the bus can0", true);                                   // 11
    CanFrame extended = Base(0, {0xaa});
    extended.format = kFrameExtended;
    extended.extendedId = 0x1abcdef0;
    store.Append(extended, TraceKind::Received);  // 12
    CanFrame fd = Base(0x123, {});
    fd.format = kFrameFd;
    const std::uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SetFrameBytes(fd, twelve, 12);
    store.Append(fd, TraceKind::Received);                               // 13
    store.Append(Base(0x100, {1, 2, 3, 4, 5, 6}), TraceKind::Received);  // 14 TIME
}

TraceFilter Nodes(std::initializer_list<int> nodes)
{
    TraceFilter filter;
    for (int node : nodes) filter.nodes.set(static_cast<std::size_t>(node));
    return filter;
}

// The filter on a worker, its batches put together.
Numbers RunOnWorker(const FrameStoreView& view, const TraceFilter& filter, bool& done)
{
    // The batch callback runs on the run's worker thread, so everything it touches is shared under
    // this mutex; each batch must scan past the last one, and each match must be below its
    // scannedTo and above every earlier match, so joining the batches in order gives the whole
    // sorted result.
    std::mutex mutex;
    std::condition_variable finished;
    Numbers all;
    bool over = false;
    std::uint64_t lastScanned = 0;
    {
        TraceFilterRun run(
            view, filter,
            [&](Numbers matches, std::uint64_t scannedTo) {
                std::lock_guard lock(mutex);
                EXPECT_GT(scannedTo, lastScanned);
                for (std::uint64_t n : matches) {
                    EXPECT_LT(n, scannedTo);
                    EXPECT_TRUE(all.empty() || n > all.back());
                    all.push_back(n);
                }
                lastScanned = scannedTo;
            },
            [&] {
                std::lock_guard lock(mutex);
                over = true;
                finished.notify_all();
            });
        std::unique_lock lock(mutex);
        // The predicate covers a done signal that arrives before the wait starts, as well as
        // spurious wakeups.
        finished.wait(lock, [&] { return over; });
    }
    // Read after the run's scope has closed, so the run is destroyed only after it has finished.
    done = over;
    return all;
}

TEST(TraceFilter, EachPartAloneAndCombined)
{
    struct Case {
        const char* name;
        TraceFilter filter;
        Numbers expected;
    };
    // Takes the filter by value and changes the copy, so every case starts from the default
    // filter.
    auto with = [](TraceFilter filter, auto change) {
        change(filter);
        return filter;
    };
    const TraceFilter any;
    // Expected lists are entry numbers from FillSmallTrace; the extended and FD entries (12 and
    // 13) are layer 2 and belong to no node, and LSS (8) is not node 5.
    const std::vector<Case> cases = {
        {"everything", any, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"SDO", with(any, [](TraceFilter& f) { f.services = kServiceSdo; }), {5, 6}},
        {"PDO1 both ways", with(any, [](TraceFilter& f) { f.services = kServicePdo1; }), {3, 4}},
        {"SYNC or EMCY", with(any, [](TraceFilter& f) { f.services = kServiceSync | kServiceEmcy; }), {1, 2}},
        {"NMT", with(any, [](TraceFilter& f) { f.services = kServiceNmt; }), {0}},
        {"TIME", with(any, [](TraceFilter& f) { f.services = kServiceTime; }), {14}},
        {"error control", with(any, [](TraceFilter& f) { f.services = kServiceErrorControl; }), {7}},
        {"LSS", with(any, [](TraceFilter& f) { f.services = kServiceLss; }), {8}},
        {"other", with(any, [](TraceFilter& f) { f.services = kServiceOther; }), {9}},
        {"layer 2", with(any, [](TraceFilter& f) { f.services = kServiceLayer2; }), {12, 13}},
        {"node 5", Nodes({5}), {2, 3, 4, 7}},
        {"node 5 PDO1", with(Nodes({5}), [](TraceFilter& f) { f.services = kServicePdo1; }), {3, 4}},
        {"nodes 3 and 5, SDO or heartbeat",
         with(Nodes({3, 5}), [](TraceFilter& f) { f.services = kServiceSdo | kServiceErrorControl; }),
         {5, 6, 7}},
        {"node without frames", Nodes({127}), {}},
        {"range",
         with(any,
              [](TraceFilter& f) {
                  f.ranges = {{0x180, 0x1ff}};
              }),
         {4}},
        {"range up to the top",
         with(any,
              [](TraceFilter& f) {
                  // 0x700 to 0x7ff takes boot-up 0x705, LSS 0x7e5 and 0x7f0.
                  f.ranges = {{0x700, 0x7ff}};
              }),
         {7, 8, 9}},
        {"extended range",
         with(any,
              [](TraceFilter& f) {
                  // Only the extended identifier is in range; the FD frame's 0x123 is not.
                  f.ranges = {{0x1abcdef0, 0x1fffffff}};
              }),
         {12}},
        {"mask of the node bits",
         with(any,
              [](TraceFilter& f) {
                  // Identifier AND 0x07f must equal 0x005: 0x085, 0x205, 0x185 and 0x705 all give
                  // 0x05, but 0x7e5 gives 0x65 and 0x583 gives 0x03.
                  f.masks = {{0x005, 0x07f}};
              }),
         {2, 3, 4, 7}},
        {"range or mask",
         with(any,
              [](TraceFilter& f) {
                  f.ranges = {{0, 0}};
                  // The range {0,0} takes NMT (entry 0); the mask takes 0x603 because 0x603 AND
                  // 0x780 is 0x600, but not 0x583, which gives 0x500.
                  f.masks = {{0x600, 0x780}};
              }),
         {0, 5}},
        {"sent only", with(any, [](TraceFilter& f) { f.kinds = kKindSent; }), {3}},
        {"notices only", with(any, [](TraceFilter& f) { f.kinds = kKindNotices; }), {10, 11}},
        {"no kind", with(any, [](TraceFilter& f) { f.kinds = 0; }), {}},
        {"notices never pass an identifier part",
         with(any,
              [](TraceFilter& f) {
                  // Even a range over every identifier lets no notice through.
                  f.kinds = kKindNotices;
                  f.ranges = {{0, 0x1fffffff}};
              }),
         {}},
        {"notices never pass a service",
         with(any, [](TraceFilter& f) { f.services = ~0u; }),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14}},
        {"notice text, any case", with(any, [](TraceFilter& f) { f.textContains = "lost the BUS"; }), {11}},
        {"both notices by text", with(any, [](TraceFilter& f) { f.textContains = "CAN0"; }), {10, 11}},
        {"decoded CANopen text",
         with(any,
              [](TraceFilter& f) {
                  // textFormat picks which rendering is searched; here it is the CANopen decoding,
                  // where only the boot-up entry mentions "bootup".
                  f.textContains = "bootup";
                  f.textFormat = CanOpen;
              }),
         {7}},
        {"decoded text and a kind",
         with(any,
              [](TraceFilter& f) {
                  // Every part must hold: the boot-up entry is Received, so asking for Sent leaves
                  // nothing.
                  f.textContains = "bootup";
                  f.textFormat = CanOpen;
                  f.kinds = kKindSent;
              }),
         {}},
        {"raw line text",
         with(any,
              [](TraceFilter& f) {
                  // The raw layer-2 line puts spaces around the identifier, so " 7E5 " matches
                  // only the LSS entry.
                  f.textContains = " 7E5 ";
                  f.textFormat = CanLayer2;
              }),
         {8}},
        {"text nowhere", with(any, [](TraceFilter& f) { f.textContains = "no such words"; }), {}},
    };

    FrameStore store;
    FillSmallTrace(store);
    const FrameStoreView view = store.Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked twice, on the calling thread and through the worker, and both must
        // give the same list.
        EXPECT_EQ(FilterEntries(view, c.filter), c.expected);
        bool done = false;
        EXPECT_EQ(RunOnWorker(view, c.filter, done), c.expected);
        EXPECT_TRUE(done);
        EXPECT_EQ(c.filter.PassesAll(), std::string(c.name) == "everything");
    }
}

TEST(TraceFilterRun, BatchesOfALongTraceMatchTheWholeFilter)
{
    FrameStore store;
    // Identifiers cycle from 0x180 up to 0x67f, every third frame is Sent, and a notice follows
    // every thousandth frame.
    for (std::uint64_t t = 0; t < 300000; ++t) {
        CanFrame frame = Base(static_cast<std::uint16_t>(0x180 + t % 0x500), {1, 2});
        frame.timeStamp = t;
        store.Append(frame, t % 3 == 0 ? TraceKind::Sent : TraceKind::Received);
        if (t % 1000 == 0) store.AppendNotice(t, "tick", false);
    }
    // Entries dropped before the snapshot: the run starts at First().
    store.SetBudget(4 * 1024 * 1024);
    const FrameStoreView view = store.Snapshot();
    // A 4 MiB budget makes the store drop its oldest entries, so the snapshot no longer starts at
    // entry 0.
    ASSERT_GT(view.First(), 0u);

    TraceFilter filter = Nodes({5, 9});
    filter.services = kServicePdo2 | kServiceSdo;
    filter.kinds = kKindReceived;
    // The result on the calling thread is the reference that the worker's joined batches must
    // equal.
    const Numbers whole = FilterEntries(view, filter);
    ASSERT_FALSE(whole.empty());
    bool done = false;
    EXPECT_EQ(RunOnWorker(view, filter, done), whole);
    EXPECT_TRUE(done);
}

// The worker is held inside its first batch while the owner calls Stop; after that, no further
// batch and no done callback may come.
TEST(TraceFilterRun, StopEndsTheRunWithoutMoreBatchesOrDone)
{
    FrameStore store;
    for (std::uint64_t t = 0; t < 500000; ++t) store.Append(Base(0x181, {}), TraceKind::Received);

    std::mutex mutex;
    std::condition_variable changed;
    bool firstBatch = false;
    bool stopped = false;
    int batches = 0;
    std::atomic<bool> done{false};
    {
        TraceFilterRun run(
            store.Snapshot(), Nodes({1}),
            [&](Numbers, std::uint64_t) {
                std::unique_lock lock(mutex);
                ++batches;
                firstBatch = true;
                changed.notify_all();
                // Holds the worker here (a test's liberty) until the owner has stopped it.
                changed.wait(lock, [&] { return stopped; });
            },
            [&] { done.store(true); });
        // Declared after the run, so this lock is released before the run's destructor and the
        // held callback can wake and return.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstBatch; });
        // Stop is called while the worker is still blocked in the callback, so Stop cannot be
        // waiting for the worker; stopped is set only afterwards, and the worker is released from
        // the callback after Stop has returned.
        run.Stop();
        stopped = true;
        changed.notify_all();
    }
    EXPECT_EQ(batches, 1);
    EXPECT_FALSE(done.load());
}

TEST(TraceFilterRun, DestroyedAtOnceWhileScanning)
{
    FrameStore store;
    for (std::uint64_t t = 0; t < 1000000; ++t) store.Append(Base(0x181, {}), TraceKind::Received);
    TraceFilter filter;
    // A text that never matches makes every entry go through CANopen decoding, so the scan is
    // long; there is no batch callback.
    filter.textContains = "never there";
    filter.textFormat = CanOpen;
    std::atomic<bool> done{false};
    {
        TraceFilterRun run(store.Snapshot(), filter, nullptr, [&] { done.store(true); });
    }
    // Destroying the run straight away must end the scan without calling done.
    EXPECT_FALSE(done.load());
}

// Writers go on appending (and the store dropping) while runs filter snapshots of it.
TEST(TraceFilterRun, RunsBesideWriters)
{
    // A 512 KiB budget makes the store drop entries while the runs read their snapshots.
    FrameStore store(512 * 1024);
    std::atomic<bool> stop{false};
    auto write = [&](std::uint16_t id) {
        for (std::uint64_t t = 0; !stop.load(); ++t) {
            store.Append(Base(id, {static_cast<std::uint8_t>(t)}), TraceKind::Received);
            // Notices are mixed in as well, so the runs also skip entries that are not frames
            // while the store grows.
            if (t % 100 == 0) store.AppendNotice(t, "notice", true);
        }
    };
    std::thread first(write, std::uint16_t{0x185});
    std::thread second(write, std::uint16_t{0x586});
    for (int round = 0; round < 20; ++round) {
        const FrameStoreView view = store.Snapshot();
        TraceFilter filter = Nodes({6});
        bool done = false;
        const Numbers matches = RunOnWorker(view, filter, done);
        EXPECT_TRUE(done);
        // Node 6 matches only 0x586; never 0x185 (node 5) and never a notice.
        for (std::uint64_t n : matches) ASSERT_EQ(view.Record(n).id, 0x586u);
        // The worker and the calling thread agree on the same view, although both writers go on
        // changing the store.
        EXPECT_EQ(matches, FilterEntries(view, filter));
    }
    stop.store(true);
    first.join();
    second.join();
}

}  // namespace
}  // namespace orvane
