// Opening a recording: a candump log and a pcapng capture of 10,000,000 frames (classic base frames
// of all lengths, every 16th extended, every 64th CAN FD) are written, then loaded into a frame
// store with LoadTraceFile. Prints the frames per second of writing and of loading (the target for
// loading: at least 2,000,000 frames/s) and the file sizes.
//
// Usage: trace_file_bench [FRAMES] [FOLDER]   (defaults: 10000000, the temporary folder)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "trace/TraceFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame n picks its kind by divisibility. If n % 64 == 0 it is CAN FD with bit-rate switch and 8 +
// (n/64) % 57 bytes; for example, n = 128 gives 8 + 2 = 10. Otherwise, if n % 16 == 0, it is an
// extended frame of 8 bytes. Otherwise it is a base frame at 0x180 + n % 0x500 with n % 9 bytes (0
// to 8). Since 64 is a multiple of 16, the 64th frames are FD rather than extended.
orvane::CanFrame MixedFrame(std::uint64_t n)
{
    orvane::CanFrame frame;
    // Whole seconds are shifted by the epoch delta and scaled to ticks, then each frame adds 1230
    // ticks, so timestamps rise strictly with n.
    frame.timeStamp = (1700000000ULL + orvane::kEpochDelta1601Seconds) * orvane::kTicksPerSecond + n * 1230;
    std::uint8_t bytes[64];
    // The payload pattern depends on n, so consecutive frames differ; the cast wraps the sum to
    // its low 8 bits.
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<std::uint8_t>(n * 7 + static_cast<std::uint64_t>(i));
    if (n % 64 == 0) {
        frame.format = orvane::kFrameFd | orvane::kFrameBitRateSwitch;
        frame.cobId = static_cast<std::uint16_t>(n % 0x800);
        orvane::SetFrameBytes(frame, bytes, 8 + static_cast<int>(n / 64 % 57));
    } else if (n % 16 == 0) {
        frame.format = orvane::kFrameExtended;
        // The mask keeps the identifier within 29 bits, the extended range.
        frame.extendedId = static_cast<std::uint32_t>(n * 2654435761u) & 0x1FFFFFFF;
        orvane::SetFrameBytes(frame, bytes, 8);
    } else {
        frame.cobId = static_cast<std::uint16_t>(0x180 + n % 0x500);
        orvane::SetFrameBytes(frame, bytes, static_cast<int>(n % 9));
    }
    return frame;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Writes frames 0..frames-1 with every fifth marked Sent, commits, and times that. It then loads
// the file into a fresh store, times the load, deletes the file, prints both rates, and returns
// whether the load was whole.
bool Measure(const char* name, orvane::TraceFileFormat format, const std::string& path, std::uint64_t frames)
{
    std::string error;
    auto writer = orvane::CreateTraceFile(path, format, "can0", error);
    if (!writer) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    auto start = Clock::now();
    for (std::uint64_t n = 0; n < frames; ++n) {
        writer->Write(MixedFrame(n), n % 5 == 0 ? orvane::TraceKind::Sent : orvane::TraceKind::Received);
    }
    // Commit is part of the timed write, so the write figure includes whatever the writer does on
    // commit.
    if (!writer->Commit()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), writer->Error().c_str());
        return false;
    }
    const double writeSeconds = Seconds(start);
    // The size is taken here, before the file is removed after loading.
    const auto bytes = std::filesystem::file_size(path);

    // The store is given 4 GiB as its argument. A store that still drops frames makes the run
    // count as incomplete through the Dropped() check below.
    orvane::FrameStore store(4ULL * 1024 * 1024 * 1024);
    start = Clock::now();
    const orvane::TraceLoadResult loaded = orvane::LoadTraceFile(path, store);
    const double loadSeconds = Seconds(start);
    std::filesystem::remove(path);
    // Whole means no load error, the same frame count as written, and nothing dropped by the
    // store.
    const bool whole = loaded.error.empty() && loaded.frames == frames && store.Dropped() == 0;
    std::printf(
        "%-11s %llu frames, %.1f MB: written %.2f s (%.2f M frames/s), loaded %.2f s "
        "(%.2f M frames/s, target >= 2.00)%s\n",
        name, static_cast<unsigned long long>(loaded.frames), static_cast<double>(bytes) / 1e6, writeSeconds,
        static_cast<double>(frames) / writeSeconds / 1e6, loadSeconds,
        static_cast<double>(loaded.frames) / loadSeconds / 1e6, whole ? "" : "  INCOMPLETE");
    // When only the counts disagree, loaded.error is empty and just the name is printed here.
    if (!whole) std::fprintf(stderr, "%s: %s\n", name, loaded.error.c_str());
    return whole;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    // The process id in the stem keeps files of concurrent runs apart.
    const std::string stem = (folder / ("orvane-trace-bench-" + std::to_string(::getpid()))).string();
    bool ok = Measure("candump log", orvane::TraceFileFormat::CandumpLog, stem + ".log", frames);
    // Measure comes before && ok, so the pcapng run happens even when the candump run failed.
    ok = Measure("pcapng", orvane::TraceFileFormat::Pcapng, stem + ".pcapng", frames) && ok;
    return ok ? 0 : 1;
}
