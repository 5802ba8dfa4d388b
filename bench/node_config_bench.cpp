// Export and import of a whole node configuration against a simulated TOVA node paced at
// 125 kbit/s, against the bus's own time for the frames they exchange (a request and an answer per
// transfer; ratio 1.0 would be a perfectly busy bus).
//   Export: the identity, the ADC configuration and every entry read (about 220 transfers).
//   Import: a file that differs in every entry: the node read, every entry written and read back
//   (about 650 transfers).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "canopen/CanopenConnection.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "device/NodeConfigEntries.h"
#include "device/NodeConfigTransfer.h"
#include "sim/SimFrame.h"
#include "sim/SimServer.h"

namespace {

using namespace orvane;

// The paced simulated server, counting the frames the port sends.
class CountingServer : public ICanServer {
public:
    int Advise(std::shared_ptr<ICanCallBack> sink) override { return inner_.Advise(std::move(sink)); }
    int OpenBus(const char* name, const char* rate) override { return inner_.OpenBus(name, rate); }
    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        ++sent;
        return inner_.WriteFrame(name, cobId, dlc, data);
    }
    int WriteRemoteRequest(const char* name, std::uint16_t cobId) override
    {
        return inner_.WriteRemoteRequest(name, cobId);
    }
    int GetErrorText(std::int32_t error, std::optional<std::wstring>& text) override
    {
        return inner_.GetErrorText(error, text);
    }
    std::atomic<long> sent{0};

private:
    sim::SimServer inner_{{{5, 42}}, true};
};

struct Bus {
    std::shared_ptr<CountingServer> server = std::make_shared<CountingServer>();
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    CanopenConnection port{registry};
    explicit Bus(const std::string& name)
    {
        registry->Bind("KVPortal+", ServerFactory{[s = server] { return s; }, {}});
        port.Connect(0);
        port.Initialise(name, std::string("125000"));
    }
    // Bus time of the frames sent since `from`, each answered by one frame.
    double BusSeconds(long from) const
    {
        const double frames = 2.0 * static_cast<double>(server->sent - from);
        return frames * sim::FrameBits(sim::SimFrame{0, false, 8, {}}) / 125000.0;
    }
};

// Every entry moved away from the node's value, within its range. The 16-bit entries (event
// timers, heartbeat time) go between 0 and a minute, so that the node's own frames stay rare.
NodeConfiguration Other(const NodeConfiguration& node)
{
    NodeConfiguration other = node;
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t was = node.values[i].value_or(entries[i].range.min);
        if (entries[i].item.kind == ItemKind::Unsigned16) {
            other.values[i] = was == 0 ? 60000 : 0;
        } else {
            other.values[i] = was == entries[i].range.max ? entries[i].range.min : was + 1;
        }
    }
    return other;
}

void Report(benchmark::State& state, double elapsed, double busSeconds, long transfers, int failures)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["transfers"] = static_cast<double>(transfers) / runs;
    state.counters["bus_ms"] = busSeconds * 1000.0 / runs;
    state.counters["ratio_to_bus_time"] = elapsed / busSeconds;
    state.counters["failures"] = failures;
}

void ExportNodePaced(benchmark::State& state)
{
    Bus bus("bench-export");
    SdoClient sdo(bus.port);
    ReadNodeConfiguration(sdo, 5, {});  // the node powers on
    const long from = bus.server->sent;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) failures += ReadNodeConfiguration(sdo, 5, {}).Complete() ? 0 : 1;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    Report(state, elapsed.count(), bus.BusSeconds(from), bus.server->sent - from, failures);
}
BENCHMARK(ExportNodePaced)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void ImportNodePaced(benchmark::State& state)
{
    Bus bus("bench-import");
    SdoClient sdo(bus.port);
    const NodeConfiguration first = ReadNodeConfiguration(sdo, 5, {}).config;
    const NodeConfiguration files[] = {Other(first), first};
    const long from = bus.server->sent;
    int failures = 0;
    int turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const NodeConfiguration& file = files[turn++ % 2];
        const NodeRead read = ReadNodeConfiguration(sdo, 5, {}, {}, &file);
        const ImportResult result =
            ApplyConfigDifferences(sdo, 5, ConfigDifferences(read.config, file), false, {});
        failures += read.Complete() && result.Complete() && !result.entries.empty() ? 0 : 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    Report(state, elapsed.count(), bus.BusSeconds(from), bus.server->sent - from, failures);
}
BENCHMARK(ImportNodePaced)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
