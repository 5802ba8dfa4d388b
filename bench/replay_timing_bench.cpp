// The replay's timing on the steady clock, and its pace when asked for no timing at all.
//
//   lateness: 2000 frames recorded 0.5 ms apart, replayed at original timing to a send that only
//             notes the time: how late each frame went out (median, 99th percentile, worst) and
//             how late the last one was (a schedule that drifted would grow with every frame);
//   pace:     200000 frames "as fast as possible" to a send that takes every frame: frames per
//             second through the replay's own work (counting, reading, the lock per frame).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "trace/TraceReplay.h"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

std::vector<TraceFileEntry> Recording(int frames, std::uint64_t spacingTicks)
{
    std::vector<TraceFileEntry> entries(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        entries[static_cast<std::size_t>(i)].frame.timeStamp = 133000000000000000ULL + i * spacingTicks;
        entries[static_cast<std::size_t>(i)].frame.cobId = 0x181;
        entries[static_cast<std::size_t>(i)].frame.dlc = 8;
    }
    return entries;
}

ReplayOpener ListOpener(const std::vector<TraceFileEntry>& entries)
{
    return [&entries](std::string&) { return std::make_unique<TraceListReader>(entries); };
}

void Lateness()
{
    constexpr int kFrames = 2000;
    constexpr std::uint64_t kSpacingTicks = 5000;  // 0.5 ms
    const std::vector<TraceFileEntry> entries = Recording(kFrames, kSpacingTicks);
    std::vector<Clock::time_point> sent;
    sent.reserve(kFrames);
    TraceReplay replay(ListOpener(entries),
                       [&sent](CanFrame&, std::string&) {
                           sent.push_back(Clock::now());
                           return true;
                       },
                       {1.0, 1});
    replay.Start();
    replay.Wait();
    std::vector<double> late;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto due = sent.front() + std::chrono::microseconds(500 * i);
        late.push_back(std::chrono::duration<double, std::micro>(sent[i] - due).count());
    }
    const double last = late.back();
    std::sort(late.begin(), late.end());
    std::printf(
        "lateness over %d frames 0.5 ms apart: median %.1f us, p99 %.1f us, worst %.1f us, "
        "last frame %.1f us\n",
        kFrames, late[late.size() / 2], late[late.size() * 99 / 100], late.back(), last);
}

void Pace()
{
    constexpr int kFrames = 200000;
    const std::vector<TraceFileEntry> entries = Recording(kFrames, 1000);
    std::uint64_t taken = 0;
    TraceReplay replay(ListOpener(entries),
                       [&taken](CanFrame&, std::string&) {
                           ++taken;
                           return true;
                       },
                       {0.0, 1});
    const auto start = Clock::now();
    replay.Start();
    replay.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("as fast as possible: %llu frames in %.3f s, %.0f frames/s\n",
                static_cast<unsigned long long>(taken), seconds, taken / seconds);
}

}  // namespace

int main()
{
    Lateness();
    Pace();
    return 0;
}
