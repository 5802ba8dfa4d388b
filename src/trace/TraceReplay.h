// A recording played back onto a bus: the frames of a trace file (or of a list) handed to a send
// function on a thread of the replay's own, each at its offset from the recording's first frame
// divided by a speed factor.
//
// Timing: every frame of a pass is due at start + (its stamp - the first frame's stamp) / speed,
// counted from the pass's start on the steady clock (a late send never shifts the frames after it);
// a pause stops that clock, so the frames after it keep their spacing. Stamps that go back in time
// are due at once. Speed 0 sends as fast as the send function takes frames.
//
// What is sent: received and sent frames alike; notices and errors of a log never. A frame the bus
// refuses is counted, the first refusal's reason kept, and the replay goes on. A file that ends
// early (Error()) ends the replay with its reason; lines passed over by the reader are counted.
//
// Thread rule: Start, Wait and the destructor on the owning thread; Pause, Resume, Stop and
// Snapshot on any thread (a Ctrl+C handler stops); the send function, the reader, the opener and
// done run on the replay's thread only. mutex_
// guards progress_, result_, schedule_ (which holds the pause), stopRequested_, started_ and done_; wake_
// tells the replay's thread of a pause, resume or stop. The destructor stops and joins, so the send function
// and the opener may use what lives as long as the TraceReplay.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trace/TraceFile.h"

namespace orvane {

using ReplayTime = std::chrono::steady_clock::time_point;

// When each frame of a pass is due. A plain value; the replay keeps it under its lock.
class ReplaySchedule {
public:
    // speed: 1 at original timing, 2 twice as fast; 0 (or below) as fast as possible.
    explicit ReplaySchedule(double speed = 1.0) : speed_(speed) {}
    // A pass begins at now with the frame stamped firstStamp (100 ns ticks); a pause in force goes
    // on from now.
    void Begin(ReplayTime now, std::uint64_t firstStamp);
    void Pause(ReplayTime now);
    void Resume(ReplayTime now);
    bool Paused() const { return pausedAt_.has_value(); }
    // When the frame stamped stamp is due (the time paused so far moves every frame later).
    ReplayTime Due(std::uint64_t stamp) const;

private:
    double speed_;
    ReplayTime start_{};
    std::uint64_t firstStamp_ = 0;
    std::optional<ReplayTime> pausedAt_;
};

// The clock the replay waits on: the steady clock, or a test's own.
class ReplayClock {
public:
    virtual ~ReplayClock() = default;
    virtual ReplayTime Now() = 0;
    // Waits on wake (lock held on entry and return) until deadline or until interrupted() holds.
    virtual void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           ReplayTime deadline, const std::function<bool()>& interrupted) = 0;
};
// The steady clock; one object serves every replay.
ReplayClock& SteadyReplayClock();

// Hands one frame to the bus; false when the bus refused it, with the reason in reason (may stay
// empty when the sender has none to give).
using ReplaySend = std::function<bool(CanFrame& frame, std::string& reason)>;
// Opens the recording for one pass (called once per loop); null with error set when it cannot.
using ReplayOpener = std::function<std::unique_ptr<TraceFileReader>(std::string& error)>;

struct ReplayOptions {
    double speed = 1.0;  // see ReplaySchedule
    int loops = 1;       // passes over the recording, at least 1
};

enum class ReplayState { Idle, Counting, Running, Paused, Finished };

struct ReplayProgress {
    ReplayState state = ReplayState::Idle;
    std::uint64_t sent = 0;      // frames the bus took, over all passes
    std::uint64_t refused = 0;   // frames the bus refused
    std::uint64_t total = 0;     // frames of one pass times the loops (known after counting)
    int loop = 0;                // the pass under way, from 1
    std::uint64_t position = 0;  // bytes of the file read in this pass, of size
    std::uint64_t size = 0;
};

struct ReplayResult {
    std::uint64_t sent = 0;
    std::uint64_t refused = 0;
    std::string firstRefusal;   // the reason of the first refused frame (may be empty)
    std::uint64_t skipped = 0;  // lines or blocks of the file passed over, over all passes
    std::uint64_t notices = 0;  // notices and errors of a log, not sent
    std::string fileError;      // why the file could not be opened or read to its end
    bool stopped = false;       // Stop ended it before its end
    // Every frame went out and the file was read whole without a line passed over.
    bool Clean() const { return refused == 0 && skipped == 0 && fileError.empty() && !stopped; }
};

class TraceReplay {
public:
    // clock: the steady clock unless a test brings its own (it must outlive the replay).
    TraceReplay(ReplayOpener opener, ReplaySend send, ReplayOptions options,
                ReplayClock& clock = SteadyReplayClock());
    ~TraceReplay();
    TraceReplay(const TraceReplay&) = delete;
    TraceReplay& operator=(const TraceReplay&) = delete;

    // Starts the replay thread (once). done, when given, runs on that thread with the result as
    // its last act (a window posts it on to its own thread).
    void Start(std::function<void(const ReplayResult&)> done = {});
    // The clock stops while paused; no frame goes out.
    void Pause();
    void Resume();
    // Ends the replay soon (before the next frame); the result says stopped.
    void Stop();
    // Blocks until the replay has ended; its result.
    ReplayResult Wait();
    ReplayProgress Snapshot() const;

private:
    void Run();
    // One pass over the recording; false when the replay is to end (stop or file fault).
    bool Pass(int loop);
    std::uint64_t TotalFrames() const;
    // Counts the frames of one pass; false on a file fault or stop.
    bool Count();
    // Waits until stamp is due (or a stop); false on a stop.
    bool WaitUntilDue(std::uint64_t stamp, bool first);
    // Sends one frame and counts what the bus did with it.
    void SendOne(CanFrame frame);

    const ReplayOpener opener_;
    const ReplaySend send_;
    const ReplayOptions options_;
    ReplayClock& clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    ReplayProgress progress_;
    ReplayResult result_;
    ReplaySchedule schedule_;
    bool stopRequested_ = false;
    bool started_ = false;
    std::function<void(const ReplayResult&)> done_;
    // Last member: joined first on destruction.
    std::thread thread_;
};

// A reader over entries held in memory (a recording already loaded, or a test's list).
class TraceListReader : public TraceFileReader {
public:
    explicit TraceListReader(std::vector<TraceFileEntry> entries) : entries_(std::move(entries)) {}
    bool Next(TraceFileEntry& entry) override;
    std::string Error() const override { return {}; }
    std::uint64_t Skipped() const override { return 0; }
    std::uint64_t Position() const override { return next_; }
    std::uint64_t Size() const override { return entries_.size(); }
    TraceFileFormat Format() const override { return TraceFileFormat::CandumpLog; }

private:
    std::vector<TraceFileEntry> entries_;
    std::size_t next_ = 0;
};

// An opener that plays path (OpenTraceFile) at every pass. In a file of its own: the replay itself
// needs no file reader.
ReplayOpener TraceFileOpener(std::string path);

}  // namespace orvane
