// Segmented and block SDO transfers against a simulated node on a bus paced at 125 kbit/s.
//
// Each transfer's wall time is set against the bus's own time for the frames that went over the
// bus during it, both ways, as a silent tap node on the bus counted them (ratio_to_bus_time; 1.0
// would be a bus busy all along):
// - 1 KiB segmented upload and download (target within 1.15);
// - 64 KiB block upload, block size 127 (target within 1.10);
// - "Read All" of 300 entries, mostly 1 to 4 byte numbers and a few strings (target within 1.2).
// Memory: the bytes the client thread holds at most during the 64 KiB upload, against the size the
// node announced; and uploads announcing more than the maximum size, refused with no allocation of
// that size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "TransferBenchNodes.h"
#include "canopen/CanopenConnection.h"
#include "canopen/DictionaryReadout.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "sim/SimServer.h"

// Allocations made by a thread that counts (the benchmark thread during a transfer) are summed
// until they are freed, on whatever thread that happens. Every block carries its size and whether
// it counted in a header in front of it.
namespace {

struct alignas(16) AllocationHeader {
    std::size_t size;
    bool counted;
};
static_assert(sizeof(AllocationHeader) == 16);

thread_local bool tCounting = false;
std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gPeakBytes{0};
std::atomic<std::size_t> gLargestAllocation{0};

void* Allocate(std::size_t size) noexcept
{
    auto* header = static_cast<AllocationHeader*>(std::malloc(size + sizeof(AllocationHeader)));
    if (header == nullptr) return nullptr;
    header->size = size;
    header->counted = tCounting;
    if (tCounting) {
        const std::int64_t live =
            gLiveBytes.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        std::int64_t peak = gPeakBytes.load();
        while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
        }
        std::size_t largest = gLargestAllocation.load();
        while (size > largest && !gLargestAllocation.compare_exchange_weak(largest, size)) {
        }
    }
    return header + 1;
}

void Free(void* pointer) noexcept
{
    if (pointer == nullptr) return;
    auto* header = static_cast<AllocationHeader*>(pointer) - 1;
    if (header->counted) gLiveBytes.fetch_sub(static_cast<std::int64_t>(header->size));
    std::free(header);
}

// Counts the allocations of this thread while it lives.
class CountAllocations {
public:
    CountAllocations()
    {
        gLiveBytes = 0;
        gPeakBytes = 0;
        gLargestAllocation = 0;
        tCounting = true;
    }
    ~CountAllocations() { tCounting = false; }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    static std::int64_t Peak() { return gPeakBytes.load(); }
    static std::size_t Largest() { return gLargestAllocation.load(); }
};

}  // namespace

void* operator new(std::size_t size)
{
    if (void* pointer = Allocate(size)) return pointer;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* pointer = Allocate(size)) return pointer;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* pointer) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    Free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Free(pointer);
}

namespace {

using namespace orvane;
using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

constexpr int kNode = 5;
constexpr int kFourGiBNode = 6;  // announces 0xFFFFFFFF bytes for every segmented or block upload
constexpr int kTapNode = 100;
constexpr double kBitRate = 125000.0;

// A port on a bus of its own, paced at 125 kbit/s, with the benchmark's node, the 4 GiB announcer
// and the tap.
struct PacedBus {
    std::shared_ptr<bench::BusCount> count = std::make_shared<bench::BusCount>();
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    CanopenConnection port{registry};
    SdoClient sdo{port};

    static std::unique_ptr<sim::SimNode> MakeNode(const SimNodeSpec& spec,
                                                  std::shared_ptr<bench::BusCount> count)
    {
        if (spec.nodeId == kTapNode)
            return std::make_unique<bench::BusTapNode>(spec.nodeId, std::move(count));
        sim::SdoServerSettings settings;
        settings.faults.announceFourGiB = spec.nodeId == kFourGiBNode;
        return std::make_unique<bench::BenchSdoNode>(spec.nodeId, settings);
    }

    PacedBus()
    {
        // A fresh bus each time: a bus of a name used before would take back its old nodes.
        static std::atomic<int> buses{0};
        const std::string name = "bench-transfer-" + std::to_string(++buses);
        registry->Bind(
            "KVPortal+",
            ServerFactory{[count = count] {
                              return std::make_shared<sim::SimServer>(
                                  std::vector<SimNodeSpec>{{kNode, 0}, {kFourGiBNode, 0}, {kTapNode, 0}},
                                  true, [count](const SimNodeSpec& spec) { return MakeNode(spec, count); });
                          },
                          {}});
        port.Connect(0);
        port.Initialise(name, std::string("125000"));
        Settled();
    }

    // The bits counted once the bus has gone quiet (the last frame of a transfer may still be on
    // the wire when the client returns).
    std::uint64_t Settled() const
    {
        std::uint64_t last = count->bits.load();
        for (;;) {
            std::this_thread::sleep_for(5ms);
            const std::uint64_t now = count->bits.load();
            if (now == last) return now;
            last = now;
        }
    }
};

// Sums wall and bus time over the iterations and prints them as counters.
class RatioMeter {
public:
    explicit RatioMeter(PacedBus& bus) : bus_(bus) {}

    // Runs one transfer: times it, then counts its frames once the bus is quiet.
    template <class Transfer>
    void Measure(benchmark::State& state, Transfer&& transfer)
    {
        const std::uint64_t bitsBefore = bus_.count->bits.load();
        const std::uint64_t framesBefore = bus_.count->frames.load();
        const auto start = std::chrono::steady_clock::now();
        transfer();
        const Seconds wall = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(wall.count());
        const std::uint64_t bits = bus_.Settled() - bitsBefore;
        frames_ += bus_.count->frames.load() - framesBefore;
        wall_ += wall.count();
        bus_seconds_ += static_cast<double>(bits) / kBitRate;
        ++transfers_;
    }

    void Report(benchmark::State& state) const
    {
        if (transfers_ == 0) return;
        state.counters["frames"] = static_cast<double>(frames_) / transfers_;
        state.counters["bus_ms"] = 1000.0 * bus_seconds_ / transfers_;
        state.counters["wall_ms"] = 1000.0 * wall_ / transfers_;
        state.counters["ratio_to_bus_time"] = wall_ / bus_seconds_;
    }

private:
    PacedBus& bus_;
    std::uint64_t frames_ = 0;
    double wall_ = 0;
    double bus_seconds_ = 0;
    int transfers_ = 0;
};

void SegmentedUpload1KiB(benchmark::State& state)
{
    PacedBus bus;
    RatioMeter meter(bus);
    const auto expected = bench::DomainPattern(bench::kSmallDomainSize);
    int failures = 0;
    for (auto _ : state) {
        SdoDataResult result;
        meter.Measure(state, [&] { result = bus.sdo.UploadData(kNode, bench::kSmallDomain, 0); });
        if (!result.Ok() || result.data != expected) ++failures;
    }
    meter.Report(state);
    state.counters["failures"] = failures;
}
BENCHMARK(SegmentedUpload1KiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void SegmentedDownload1KiB(benchmark::State& state)
{
    PacedBus bus;
    RatioMeter meter(bus);
    const auto data = bench::DomainPattern(bench::kSmallDomainSize);
    int failures = 0;
    for (auto _ : state) {
        SdoDataResult result;
        meter.Measure(state, [&] { result = bus.sdo.DownloadData(kNode, bench::kSmallDomain, 0, data); });
        if (!result.Ok()) ++failures;
    }
    meter.Report(state);
    state.counters["failures"] = failures;
}
BENCHMARK(SegmentedDownload1KiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Also the memory the client thread holds during the transfer: at most the announced 64 KiB for
// the data, and little besides.
void BlockUpload64KiB(benchmark::State& state)
{
    PacedBus bus;
    RatioMeter meter(bus);
    const auto expected = bench::DomainPattern(bench::kLargeDomainSize);
    SdoTransferOptions options;
    options.mode = SdoTransferOptions::Mode::Block;
    options.blockSize = 127;
    int failures = 0;
    std::int64_t peak = 0;
    std::size_t capacity = 0;
    for (auto _ : state) {
        SdoDataResult result;
        meter.Measure(state, [&] {
            const CountAllocations counting;
            result = bus.sdo.UploadData(kNode, bench::kLargeDomain, 0, options);
            peak = std::max(peak, CountAllocations::Peak());
        });
        if (!result.Ok() || result.data != expected) ++failures;
        capacity = std::max(capacity, result.data.capacity());
    }
    meter.Report(state);
    state.counters["failures"] = failures;
    state.counters["announced_bytes"] = static_cast<double>(bench::kLargeDomainSize);
    state.counters["client_peak_bytes"] = static_cast<double>(peak);
    state.counters["data_capacity"] = static_cast<double>(capacity);
}
BENCHMARK(BlockUpload64KiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void ReadAll300Entries(benchmark::State& state)
{
    PacedBus bus;
    RatioMeter meter(bus);
    const bench::BenchDictionary dictionary;
    std::vector<EntryKey> keys;
    for (const auto& [index, sub] : dictionary.ReadoutKeys()) keys.push_back({index, sub});
    const auto typeOf = [&](EntryKey key) {
        return static_cast<std::uint16_t>(dictionary.TypeOf({key.index, key.sub}));
    };
    int failures = 0;
    for (auto _ : state) {
        std::vector<EntryReading> readings;
        meter.Measure(
            state, [&] { readings = ReadEntries(bus.sdo, kNode, keys, typeOf, TransferLimits{}, {}, {}); });
        failures += static_cast<int>(keys.size()) -
                    static_cast<int>(std::count_if(readings.begin(), readings.end(),
                                                   [](const EntryReading& r) { return r.result.Ok(); }));
    }
    meter.Report(state);
    state.counters["entries"] = static_cast<double>(keys.size());
    state.counters["failures"] = failures;
}
BENCHMARK(ReadAll300Entries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Uploads announcing more than the maximum size: each must end refused (out of memory, 0x05040005)
// with no allocation anywhere near the announced size. refused counts the uploads refused so;
// largest_allocation_bytes is the largest block the client thread took during any of them.
void OversizeRefused(benchmark::State& state)
{
    PacedBus bus;
    struct Case {
        int node;
        std::uint16_t index;
        SdoTransferOptions::Mode mode;
        std::size_t maxSize;
    };
    const Case cases[] = {
        {kFourGiBNode, bench::kLargeDomain, SdoTransferOptions::Mode::Auto, kSdoDefaultMaxSize},
        {kFourGiBNode, bench::kLargeDomain, SdoTransferOptions::Mode::Block, kSdoDefaultMaxSize},
        {kNode, bench::kLargeDomain, SdoTransferOptions::Mode::Auto, 32 * 1024},
        {kNode, bench::kLargeDomain, SdoTransferOptions::Mode::Block, 32 * 1024},
    };
    int refused = 0;
    int uploads = 0;
    std::size_t largest = 0;
    for (auto _ : state) {
        for (const Case& c : cases) {
            SdoTransferOptions options;
            options.mode = c.mode;
            options.maxSize = c.maxSize;
            SdoDataResult result;
            {
                const CountAllocations counting;
                result = bus.sdo.UploadData(c.node, c.index, 0, options);
                largest = std::max(largest, CountAllocations::Largest());
            }
            ++uploads;
            if (result.outcome == SdoDataResult::Outcome::ProtocolFault &&
                result.fault == SdoFault::kTooLarge &&
                result.abortCode == static_cast<std::uint32_t>(SdoAbortCode::kOutOfMemory))
                ++refused;
        }
        bus.Settled();
    }
    state.counters["uploads"] = uploads;
    state.counters["refused"] = refused;
    state.counters["largest_allocation_bytes"] = static_cast<double>(largest);
}
BENCHMARK(OversizeRefused)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
