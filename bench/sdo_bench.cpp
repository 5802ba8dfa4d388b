// SDO transactions against a simulated TOVA node on a simulated bus.
//
// - Transactions per second with pacing off: what the program itself adds to a transaction.
// - With pacing at 125 kbit/s: the time to read all 64 delta values, against the bus's own time for
//   those 128 frames (ratio printed; 1.0 would be a perfectly busy bus).
#include <benchmark/benchmark.h>

#include <chrono>

#include "canopen/CanopenConnection.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "sim/SimBus.h"
#include "sim/SimServer.h"

namespace {

using namespace orvane;

struct Bus {
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    CanopenConnection port{registry};
    Bus(const std::string& name, bool pacing)
    {
        registry->Bind(
            "KVPortal+",
            ServerFactory{
                [pacing] {
                    return std::make_shared<sim::SimServer>(std::vector<SimNodeSpec>{{5, 42}}, pacing);
                },
                {}});
        port.Connect(0);
        port.Initialise(name, std::string("125000"));
    }
};

void SdoReadUnpaced(benchmark::State& state)
{
    Bus bus("bench-unpaced", false);
    SdoClient sdo(bus.port);
    int failures = 0;
    for (auto _ : state) {
        int size = 0;
        std::array<std::uint8_t, 8> data{};
        if (!sdo.ReadSdo(5, 0x1000, 0, &size, &data)) ++failures;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}
BENCHMARK(SdoReadUnpaced)->UseRealTime()->MinTime(2.0);

void SdoWriteUnpaced(benchmark::State& state)
{
    Bus bus("bench-unpaced-write", false);
    SdoClient sdo(bus.port);
    int failures = 0;
    for (auto _ : state) {
        if (!sdo.WriteSdo(5, 0x6426, 1, {0xA0, 0x86, 0x01, 0x00}, 4, true)) ++failures;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}
BENCHMARK(SdoWriteUnpaced)->UseRealTime()->MinTime(2.0);

void ReadAllDeltasPaced(benchmark::State& state)
{
    Bus bus("bench-paced", true);
    SdoClient sdo(bus.port);
    // 128 eight-byte frames of 111 bits each at 125 kbit/s.
    const double busSeconds = 128.0 * sim::FrameBits(sim::SimFrame{0, false, 8, {}}) / 125000.0;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int channel = 1; channel <= 64; ++channel) {
            int size = 0;
            std::array<std::uint8_t, 8> data{};
            if (!sdo.ReadSdo(5, 0x6426, channel, &size, &data)) ++failures;
        }
    }
    state.counters["failures"] = failures;
    state.counters["bus_ms"] = busSeconds * 1000.0;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ratio_to_bus_time"] =
        elapsed.count() / (static_cast<double>(state.iterations()) * busSeconds);
}
BENCHMARK(ReadAllDeltasPaced)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
