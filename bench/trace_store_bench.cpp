// The trace's frame store and filter at the size of a long recording: bytes held per classic frame
// at 10,000,000 frames (by the store's own count and by the process's resident memory), the cost of
// an append from one and from two threads, and filters over the 10,000,000 frames (a node with a
// service, an identifier range, a text).
//
// A bench program of its own: it prints its figures, one per line.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "trace/TraceFilter.h"
#include "trace/TraceFilterRun.h"
#include "traffic/DisplayFormat.h"
#include "traffic/FrameStore.h"

namespace {

using orvane::CanFrame;
using orvane::FrameStore;
using orvane::FrameStoreView;
using orvane::TraceFilter;
using orvane::TraceKind;
using Clock = std::chrono::steady_clock;

// Every figure below divides by this count, so per-frame results assume all appends were kept.
constexpr std::uint64_t kFrames = 10'000'000;

// Resident memory of this process, in bytes (from /proc/self/status).
std::uint64_t ResidentBytes()
{
    // Reads the VmRSS line, whose value is in kB. The substr(6) skips the "VmRSS:" tag, stoull
    // skips the spaces and stops at " kB", and the product gives bytes. It returns 0 if the line
    // is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A busy bus: PDOs of 16 nodes in both directions, SYNC, SDO, heartbeats.
CanFrame TrafficFrame(std::uint64_t n)
{
    // n % 8 picks the service base and (n / 8) % 16 picks node 1 to 16, leaving SYNC at bare
    // 0x080. For example, n = 9 gives base 0x280 and node 1 + 1 = 2, so 0x282.
    static const std::uint16_t bases[] = {0x180, 0x280, 0x380, 0x200, 0x580, 0x600, 0x700, 0x080};
    CanFrame frame;
    frame.timeStamp = 133000000000000000ULL + n * 1000;
    const std::uint16_t base = bases[n % 8];
    frame.cobId = base == 0x080 ? base : static_cast<std::uint16_t>(base + 1 + (n / 8) % 16);
    frame.dlc = 8;
    // Byte i holds the low 8 bits of n shifted right by i.
    for (int i = 0; i < 8; ++i) frame.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> i);
    return frame;
}

// Appends frames of the half-open range [from, to), all as Received.
void AppendFrom(FrameStore& store, std::uint64_t from, std::uint64_t to)
{
    for (std::uint64_t n = from; n < to; ++n) store.Append(TrafficFrame(n), TraceKind::Received);
}

// The frame making costs alone, to take them off the append figures.
double MakingSeconds(std::uint64_t count)
{
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    // The sum feeds a branch so that frame making has an observable result, and the timed loop
    // does real work.
    for (std::uint64_t n = 0; n < count; ++n) sum += TrafficFrame(n).data[3];
    const double seconds = Seconds(start);
    if (sum == 42) std::printf(" ");
    return seconds;
}

// Runs FilterEntries synchronously on the calling thread over the whole snapshot.
void Filter(const char* name, const FrameStoreView& view, const TraceFilter& filter)
{
    const auto start = Clock::now();
    const std::vector<std::uint64_t> matches = orvane::FilterEntries(view, filter);
    std::printf("filter %-28s %9.1f ms over %llu entries, %llu matches (one thread)\n", name,
                Seconds(start) * 1e3, static_cast<unsigned long long>(view.Size()),
                static_cast<unsigned long long>(matches.size()));
}

// The run reports matches in batches and signals completion through the second callback. This
// thread polls the flag every 1 ms, so the figure may include up to about a millisecond of
// polling. The closing brace destroys the run, and that also falls inside the timed span.
void FilterOnWorker(const char* name, const FrameStoreView& view, const TraceFilter& filter)
{
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> matched{0};
    const auto start = Clock::now();
    {
        orvane::TraceFilterRun run(
            view, filter,
            [&](std::vector<std::uint64_t> matches, std::uint64_t) { matched += matches.size(); },
            [&] { done.store(true); });
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("filter %-28s %9.1f ms over %llu entries, %llu matches (worker run, batches)\n", name,
                Seconds(start) * 1e3, static_cast<unsigned long long>(view.Size()),
                static_cast<unsigned long long>(matched.load()));
}

}  // namespace

int main()
{
    // Frame making is timed alone first, so its cost can be subtracted from the append figures.
    const double making = MakingSeconds(kFrames);
    {
        // The resident-memory difference across the appends gives a second bytes-per-frame figure
        // beside the store's own BytesHeld.
        const std::uint64_t rssBefore = ResidentBytes();
        FrameStore store;
        const auto start = Clock::now();
        AppendFrom(store, 0, kFrames);
        const double seconds = Seconds(start);
        const std::uint64_t rssAfter = ResidentBytes();
        std::printf("frames appended            %llu (dropped %llu, budget %llu MiB)\n",
                    static_cast<unsigned long long>(store.Appended()),
                    static_cast<unsigned long long>(store.Dropped()),
                    static_cast<unsigned long long>(store.Budget() >> 20));
        std::printf("bytes per frame (held)     %.2f\n", static_cast<double>(store.BytesHeld()) / kFrames);
        std::printf("bytes per frame (RSS)      %.2f\n", static_cast<double>(rssAfter - rssBefore) / kFrames);
        // For example, 3 s of appending with 1 s of making over 10,000,000 frames prints 200 ns,
        // or 300 ns with making.
        std::printf("append, 1 thread           %.1f ns per frame (%.1f ns with making the frame)\n",
                    (seconds - making) * 1e9 / kFrames, seconds * 1e9 / kFrames);

        // One snapshot serves every filter, so all of them see the same entries.
        const FrameStoreView view = store.Snapshot();
        TraceFilter nodeAndService;
        nodeAndService.nodes.set(5);
        nodeAndService.services = orvane::kServiceSdo;
        Filter("node 5 + SDO", view, nodeAndService);
        FilterOnWorker("node 5 + SDO", view, nodeAndService);
        TraceFilter range;
        range.ranges = {{0x180, 0x1ff}};
        Filter("range 0x180..0x1ff", view, range);
        FilterOnWorker("range 0x180..0x1ff", view, range);
        TraceFilter everything;
        Filter("none (passes all)", view, everything);
        TraceFilter text;
        // This text filter is limited to SDO frames and matches against their CANopen-format text,
        // so each candidate frame is decoded.
        text.textContains = "node id = 05";
        text.textFormat = orvane::CanOpen;
        text.services = orvane::kServiceSdo;
        Filter("SDO + text (CANopen decode)", view, text);
    }
    {
        FrameStore store;
        const auto start = Clock::now();
        // Each thread appends its own half of the frames into the same store.
        std::thread other(AppendFrom, std::ref(store), 0, kFrames / 2);
        AppendFrom(store, kFrames / 2, kFrames);
        other.join();
        const double seconds = Seconds(start);
        // Each thread makes only half the frames and they do so in parallel, so about making / 2
        // of the wall time is frame making.
        std::printf("append, 2 threads          %.1f ns per frame overall (%.1f ns with making the frame)\n",
                    (seconds - making / 2) * 1e9 / kFrames, seconds * 1e9 / kFrames);
    }
    return 0;
}
