// The whole receive road of a port at full speed: server callback -> HandleReceived (SDO waiter,
// node list) -> decoder -> MessageLog::AddLine -> pending batch and log-file queue, with a thread playing
// the window thread that drains the batches as the port window does.
//
// Prints frames per second for each display format with logging off and on, the peak resident
// memory, and the largest batch the "window thread" had to take at once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../tests/support/FakeServer.h"
#include "canopen/CanopenConnection.h"
#include "traffic/MessageLog.h"

namespace {

using namespace orvane;

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Lines in the log file, and lines its drop notices say were left out.
struct LogTally {
    double written = 0;
    double dropped = 0;
};

LogTally TallyLogFile(const std::string& path)
{
    LogTally tally;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t notice = line.find(" not written (writing fell behind)");
        const std::size_t colon = line.rfind(": ", notice);
        if (notice == std::string::npos || colon == std::string::npos) {
            ++tally.written;
            continue;
        }
        tally.dropped += std::strtod(line.c_str() + colon + 2, nullptr);
    }
    return tally;
}

// The window thread's side: drains whenever a batch is announced.
class WindowThread {
public:
    explicit WindowThread(MessageLog& log) : log_(log)
    {
        log_.SetLinesReadyCallback([this] {
            std::lock_guard lock(mutex_);
            ready_ = true;
            cv_.notify_one();
        });
        thread_ = std::thread([this] { Run(); });
    }
    ~WindowThread()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            cv_.notify_one();
        }
        thread_.join();
        log_.SetLinesReadyCallback(nullptr);
    }
    std::size_t batches() const { return batches_.load(); }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            cv_.wait(lock, [this] { return ready_ || stop_; });
            ready_ = false;
            lock.unlock();
            if (log_.Drain()) ++batches_;
            // The port window merges refreshes on a short timer; so does this stand-in.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
        }
    }
    MessageLog& log_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
    bool stop_ = false;
    std::atomic<std::size_t> batches_{0};
    std::thread thread_;
};

// A realistic mix: TOVA counts and voltage PDOs, guarding, SYNC and SDO answers.
struct Mix {
    std::uint16_t cobId;
    std::uint8_t dlc;
    std::uint8_t data[8];
};
const Mix kMix[] = {
    {0x285, 4, {3, 0, 0xf4, 0x01}},
    {0x385, 6, {3, 0, 0x40, 0xe2, 0x01, 0x00}},
    {0x286, 4, {7, 0, 0x10, 0x20}},
    {0x386, 6, {7, 0, 0x00, 0x00, 0x00, 0x80}},
    {0x080, 0, {}},
    {0x705, 1, {0x05}},
    {0x585, 8, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00}},
    {0x181, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
};

void ReceiveRoad(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const bool logging = state.range(1) != 0;
    auto server = std::make_shared<test::FakeServer>();
    CanopenConnection port(test::RegistryWith(server));
    MessageLog log;
    port.SetMessageSink(&log);
    port.SetDisplayFormat(format);
    port.Connect(0);
    const std::string logPath =
        (std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()) + ".log"))
            .string();
    if (logging) log.SetLogFile(true, logPath);
    auto sink = server->Sink();
    const long rssBefore = CurrentRssKb();
    std::size_t batches = 0;
    {
        WindowThread window(log);
        std::uint64_t stamp = 133000000000000000ULL;
        std::size_t i = 0;
        for (auto _ : state) {
            const Mix& m = kMix[i++ % std::size(kMix)];
            stamp += 2300;
            orvane::test::Receive(*sink, "KVPortal+:0", m.cobId, false, m.dlc, m.data, &stamp);
        }
        batches = window.batches();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rss_growth_kB"] = static_cast<double>(CurrentRssKb() - rssBefore);
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
    state.counters["batches_per_s"] =
        benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
    state.counters["frames_per_batch"] =
        batches > 0 ? static_cast<double>(state.iterations()) / static_cast<double>(batches) : 0.0;
    state.counters["lines_in_list"] = static_cast<double>(log.List().Lines().size());
    port.Close();
    log.SetLogFile(false, "");  // writes what is still queued
    // The writer drops lines rather than slow the receive road down; the share it dropped.
    if (logging) {
        const LogTally tally = TallyLogFile(logPath);
        state.counters["file_dropped_share"] = tally.dropped / (tally.written + tally.dropped);
    }
    std::filesystem::remove(logPath);
}

// Format: 0 "CAN Layer 2", 1 "CANopen", 2 "TOVA"; logging off/on.
BENCHMARK(ReceiveRoad)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"format", "logging"})
    ->MinTime(2.0)
    ->UseRealTime();

// Memory flat however long it runs: ten million frames in "TOVA" with logging on.
BENCHMARK(ReceiveRoad)->Args({2, 1})->ArgNames({"format", "logging"})->Iterations(10000000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
