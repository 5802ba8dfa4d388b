// replay: the frames of a candump log or capture sent onto the bus at their recorded timing, and
// what the bus did with them.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "base/VisibleText.h"
#include "tools/cli/CliReplay.h"

namespace orvane::cli {

namespace {

// A long replay tells how far it is on standard error this often.
constexpr std::chrono::seconds kProgressEvery{10};
// The port stays open this long after the last frame: the interface may still hold frames it took
// (closing the port drops them), and the bus carries about 60 frames in this time at 50 kbit/s.
constexpr std::chrono::milliseconds kDrainTime{200};

// Keeps the port open for kDrainTime, or until Ctrl+C.
void LetTheWireDrain(std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, kDrainTime, [] { return false; });
}

std::string Frames(std::uint64_t count)
{
    return std::to_string(count) + " frames";
}

// Waits for the replay's end, saying how far it is now and then; the first Ctrl+C stops it.
ReplayResult WaitForEnd(CommandIo& io, TraceReplay& replay)
{
    std::mutex mutex;
    std::condition_variable_any ended;
    bool done = false;
    replay.Start([&](const ReplayResult&) {
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::stop_callback onStop(io.env.stop, [&] { replay.Stop(); });
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, kProgressEvery, [&] { return done; })) {
        const ReplayProgress progress = replay.Snapshot();
        io.env.err << "replay: " << progress.sent << " of " << progress.total << " frames sent\n";
    }
    lock.unlock();
    return replay.Wait();
}

}  // namespace

int ReplayRecording(CommandIo& io, PortConnection& port, const ReplayOpener& opener)
{
    const Request& request = io.request;
    io.json["command"] = "replay";
    io.json["file"] = VisibleText(request.file);
    io.json["speed"] = request.speed > 0 ? Json(request.speed) : Json("max");
    io.json["loops"] = request.loops;
    ReplaySend send = [&port](CanFrame& frame, std::string& reason) {
        return port.SendFrame(&frame, &reason);
    };
    TraceReplay replay(opener, send, {request.speed, request.loops});
    const ReplayResult result = WaitForEnd(io, replay);
    if (result.sent > 0) LetTheWireDrain(io.env.stop);

    io.json["sent"] = result.sent;
    io.json["refused"] = result.refused;
    io.json["skipped"] = result.skipped;
    io.json["notices"] = result.notices;
    io.Say("Replayed " + Frames(result.sent));
    if (result.notices > 0) io.Say(std::to_string(result.notices) + " notices of the log were not sent");
    if (result.refused > 0) {
        io.json["refusal"] = VisibleText(result.firstRefusal);
        io.Fault(Frames(result.refused) + " refused by the bus" +
                 (result.firstRefusal.empty() ? "" : ": " + result.firstRefusal));
    }
    if (result.skipped > 0)
        io.Fault(request.file + ": " + std::to_string(result.skipped) +
                 (result.skipped == 1 ? " line or block" : " lines or blocks") + " passed over as no frame");
    if (!result.fileError.empty()) io.Fault(request.file + ": " + result.fileError);
    if (result.stopped) io.Fault("stopped before the end of the recording");
    return io.Finish(result.Clean() ? kSuccess : kFailure);
}

}  // namespace orvane::cli
