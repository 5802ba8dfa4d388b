// The parameter engine reading every delta value (64 items) and every window limit (128 items) of a
// simulated TOVA node paced at 125 kbit/s, against the bus's own time for those frames (a request
// and an answer per item; ratio 1.0 would be a perfectly busy bus).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "canopen/CanopenConnection.h"
#include "canserver/ComponentRegistry.h"
#include "device/DeltaValuesTable.h"
#include "device/ParameterEngine.h"
#include "device/WindowLimitsTable.h"
#include "sim/SimBus.h"
#include "sim/SimServer.h"

namespace {

using namespace orvane;

// registry is declared before port, so it is built first and port gets a live registry; Connect
// comes before Initialise.
struct Bus {
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    CanopenConnection port{registry};
    explicit Bus(const std::string& name)
    {
        registry->Bind(
            "KVPortal+",
            ServerFactory{
                [] {
                    // Each call of the factory builds a new paced server with node 5 on it.
                    return std::make_shared<sim::SimServer>(std::vector<SimNodeSpec>{{5, 42}}, true);
                },
                {}});
        port.Connect(0);
        port.Initialise(name, std::string("125000"));
    }
};

// Waits for the end of each run.
class RunWaiter : public ParameterSink {
public:
    void Progress(std::uint64_t, int, int) override {}
    // Keeps only the latest report, under the lock, and wakes every waiter.
    void RunEnded(const RunReport& report) override
    {
        std::lock_guard lock(mutex_);
        last_ = report;
        ended_.notify_all();
    }
    void TaskEnded(const TaskReport&) override {}
    // Blocks until the stored report is of the given run, so a report of an earlier run does not
    // end the wait.
    RunReport Wait(std::uint64_t run)
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return last_.run == run; });
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    RunReport last_;
};

void ReadAllPaced(benchmark::State& state, const ParameterTable& table, const std::string& busName)
{
    Bus bus(busName);
    RunWaiter waiter;
    ParameterEngine engine(table, SdoClient(bus.port), waiter);
    // A request and an answer per item: 64 delta values give 128 frames, 128 window limits give
    // 256.
    const double frames = 2.0 * static_cast<double>(table.items.size());
    const double busSeconds = frames * sim::FrameBits(sim::SimFrame{0, false, 8, {}}) / 125000.0;
    int failures = 0;
    // A first read outside the timing, since the node powers on with it; Settle takes each report
    // before the next start.
    engine.Settle(waiter.Wait(engine.StartRead(5)));  // the node powers on
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const RunReport report = waiter.Wait(engine.StartRead(5));
        engine.Settle(report);
        // Failures add up over all runs, so one failed item in each of 10 runs shows as 10.
        failures += report.failed;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["failures"] = failures;
    // bus_ms is per run, while the ratio divides the whole elapsed time by iterations times one
    // run's bus time: 10 runs in 2.0 s with a 0.1 s bus time give 2.0.
    state.counters["bus_ms"] = busSeconds * 1000.0;
    state.counters["ratio_to_bus_time"] =
        elapsed.count() / (static_cast<double>(state.iterations()) * busSeconds);
}

void ReadAllDeltaValuesPaced(benchmark::State& state)
{
    ReadAllPaced(state, DeltaValuesTable(), "bench-engine-deltas");
}
// Real time, since the work waits on the bus's thread; a fixed 10 runs.
BENCHMARK(ReadAllDeltaValuesPaced)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void ReadAllWindowLimitsPaced(benchmark::State& state)
{
    ReadAllPaced(state, WindowLimitsTable(), "bench-engine-limits");
}
BENCHMARK(ReadAllWindowLimitsPaced)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
