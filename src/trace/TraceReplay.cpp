/*
 * Plays a recording onto a bus from a thread of the replay's own. Start launches Run, which first
 * has Count read the recording once to learn the frame total, then has Pass reopen it through the
 * opener once per loop. For each frame, WaitUntilDue sleeps under mutex_ until ReplaySchedule says
 * the frame is due, and SendOne then hands it to send_. Pause, Resume and Stop change shared state
 * under the same lock and notify wake_, so a waiting replay re-checks at once. Run's last act is
 * to mark the replay Finished and call done outside the lock.
 */
#include "trace/TraceReplay.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// Waits on the condition variable with a predicate, so it returns at the deadline or once
// interrupted() holds, and spurious wakeups are absorbed.
class SteadyClock : public ReplayClock {
public:
    ReplayTime Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, ReplayTime deadline,
                   const std::function<bool()>& interrupted) override
    {
        wake.wait_until(lock, deadline, interrupted);
    }
};

// Ten years: far beyond any replay, far within the clock's range.
constexpr double kLongestOffsetTicks = 10.0 * 365 * 24 * 3600 * 1e7;

// Only received and sent frames are replayed; notices and errors are counted instead.
bool IsFrame(const TraceFileEntry& entry)
{
    return entry.kind == TraceKind::Received || entry.kind == TraceKind::Sent;
}

}  // namespace

ReplayClock& SteadyReplayClock()
{
    // A function-local static, built on first use with thread-safe initialisation, so every replay
    // shares one clock object.
    static SteadyClock clock;
    return clock;
}

// --- ReplaySchedule ---------------------------------------------------------

void ReplaySchedule::Begin(ReplayTime now, std::uint64_t firstStamp)
{
    start_ = now;
    firstStamp_ = firstStamp;
    // A pause made before the pass began counts from the pass's start, so earlier paused time is
    // not added: paused at t=5, Begin at t=8, Resume at t=10 moves start_ to 10.
    if (pausedAt_) pausedAt_ = now;
}

void ReplaySchedule::Pause(ReplayTime now)
{
    if (!pausedAt_) pausedAt_ = now;
}

void ReplaySchedule::Resume(ReplayTime now)
{
    if (!pausedAt_) return;
    // Every frame is due later by the length of the pause: a 3 s pause adds 3 s to every due time
    // after it.
    start_ += now - *pausedAt_;
    pausedAt_.reset();
}

ReplayTime ReplaySchedule::Due(std::uint64_t stamp) const
{
    // Speed 0 or below, and stamps at or before the first, are due at start_, so they go out at
    // once.
    if (speed_ <= 0 || stamp <= firstStamp_) return start_;
    // 100 ns ticks; in double so that no factor overflows, and at most kLongestOffset (a stamp
    // of a hostile file may lie centuries on), then back to the clock's unit.
    const double ticks = std::min(static_cast<double>(stamp - firstStamp_) / speed_, kLongestOffsetTicks);
    // Example: a stamp 1,000,000 ticks (0.1 s) after the first at speed 2 gives 500,000 ticks, so
    // the frame is due 50 ms after start_; the cast truncates to the clock's unit.
    const std::chrono::duration<double, std::ratio<1, 10000000>> offset(ticks);
    return start_ + std::chrono::duration_cast<ReplayTime::duration>(offset);
}

// --- TraceReplay ------------------------------------------------------------

TraceReplay::TraceReplay(ReplayOpener opener, ReplaySend send, ReplayOptions options, ReplayClock& clock)
    : opener_(std::move(opener)),
      send_(std::move(send)),
      options_{options.speed, std::max(1, options.loops)},
      clock_(clock),
      schedule_(options.speed)
{
}

TraceReplay::~TraceReplay()
{
    // Stop comes first so a wait in progress ends; the join then lets a send already under way
    // finish.
    Stop();
    if (thread_.joinable()) thread_.join();
}

void TraceReplay::Start(std::function<void(const ReplayResult&)> done)
{
    std::lock_guard lock(mutex_);
    // A second Start does nothing, and its done is dropped.
    if (started_) return;
    started_ = true;
    done_ = std::move(done);
    progress_.state = ReplayState::Counting;
    // The thread starts under the lock, so Run's first locked step waits until Start has returned.
    thread_ = std::thread([this] { Run(); });
}

void TraceReplay::Pause()
{
    std::lock_guard lock(mutex_);
    schedule_.Pause(clock_.Now());
    wake_.notify_all();
}

void TraceReplay::Resume()
{
    std::lock_guard lock(mutex_);
    schedule_.Resume(clock_.Now());
    wake_.notify_all();
}

void TraceReplay::Stop()
{
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    wake_.notify_all();
}

ReplayResult TraceReplay::Wait()
{
    // Joins before reading, so the result is final; a replay never started returns a default
    // result.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return result_;
}

ReplayProgress TraceReplay::Snapshot() const
{
    std::lock_guard lock(mutex_);
    ReplayProgress progress = progress_;
    // Paused is not stored; it is derived from the schedule and shown only while Running.
    if (progress.state == ReplayState::Running && schedule_.Paused()) progress.state = ReplayState::Paused;
    return progress;
}

std::uint64_t TraceReplay::TotalFrames() const
{
    std::lock_guard lock(mutex_);
    return progress_.total;
}

void TraceReplay::Run()
{
    bool whole = Count();
    // A recording without a frame is read once, however many loops were asked for.
    const int loops = TotalFrames() == 0 ? 1 : options_.loops;
    for (int loop = 1; whole && loop <= loops; ++loop) whole = Pass(loop);
    std::function<void(const ReplayResult&)> done;
    ReplayResult result;
    {
        std::lock_guard lock(mutex_);
        // A fault or a stop ends a replay early, but only a stop marks it stopped; a Stop after
        // the last pass has finished leaves stopped false.
        result_.stopped = !whole && stopRequested_;
        progress_.state = ReplayState::Finished;
        result = result_;
        // done_ is moved out so it runs once, and it is called outside the lock so it may call
        // Snapshot.
        done = std::move(done_);
    }
    if (done) done(result);
}

bool TraceReplay::Count()
{
    std::string error;
    std::unique_ptr<TraceFileReader> reader = opener_(error);
    if (reader == nullptr) {
        std::lock_guard lock(mutex_);
        result_.fileError = error;
        return false;
    }
    std::uint64_t frames = 0;
    TraceFileEntry entry;
    while (reader->Next(entry)) {
        if (IsFrame(entry)) ++frames;
        // Stops are looked at now and then: a large file takes a while to count.
        if ((frames & 0xfff) == 0) {
            std::lock_guard lock(mutex_);
            progress_.position = reader->Position();
            progress_.size = reader->Size();
            if (stopRequested_) return false;
        }
    }
    // A fault of the file is met again, and reported, by the pass that reaches it.
    std::lock_guard lock(mutex_);
    // Example: 1000 frames and 3 loops give a total of 3000.
    progress_.total = frames * static_cast<std::uint64_t>(options_.loops);
    progress_.state = ReplayState::Running;
    return !stopRequested_;
}

bool TraceReplay::Pass(int loop)
{
    std::string error;
    // Each pass opens the recording afresh and restarts position at 0.
    std::unique_ptr<TraceFileReader> reader = opener_(error);
    {
        std::lock_guard lock(mutex_);
        progress_.loop = loop;
        progress_.position = 0;
        if (reader == nullptr) {
            result_.fileError = error;
            return false;
        }
        progress_.size = reader->Size();
    }
    TraceFileEntry entry;
    bool first = true;
    while (reader->Next(entry)) {
        {
            std::lock_guard lock(mutex_);
            progress_.position = reader->Position();
            if (!IsFrame(entry)) {
                // Notices are counted on the first pass only, so loops do not multiply them.
                if (loop == 1) ++result_.notices;
                continue;
            }
        }
        // The first frame of each pass sets the schedule's start, so each loop's timing begins at
        // its own first frame.
        if (!WaitUntilDue(entry.frame.timeStamp, first)) return false;
        first = false;
        SendOne(std::move(entry.frame));
    }
    std::lock_guard lock(mutex_);
    if (loop == 1) result_.skipped = reader->Skipped();
    // Next returning false means either the end or a fault; only Error tells them apart.
    if (!reader->Error().empty()) {
        result_.fileError = reader->Error();
        return false;
    }
    return true;
}

bool TraceReplay::WaitUntilDue(std::uint64_t stamp, bool first)
{
    std::unique_lock lock(mutex_);
    if (first) schedule_.Begin(clock_.Now(), stamp);
    for (;;) {
        if (stopRequested_) return false;
        if (schedule_.Paused()) {
            // No deadline while paused: only a Resume or Stop notification (or a spurious wakeup)
            // ends this wait.
            wake_.wait(lock, [this] { return stopRequested_ || !schedule_.Paused(); });
            continue;
        }
        // Recomputed each round, since a Resume in between moves start_.
        const ReplayTime due = schedule_.Due(stamp);
        if (clock_.Now() >= due) return true;
        // Returns at the deadline, on a stop, or on a pause; the loop re-checks which one it was.
        clock_.WaitUntil(wake_, lock, due, [this] { return stopRequested_ || schedule_.Paused(); });
    }
}

void TraceReplay::SendOne(CanFrame frame)
{
    std::string reason;
    // send_ runs without the lock, so a slow bus does not hold up Pause, Stop or Snapshot.
    const bool taken = send_(frame, reason);
    std::lock_guard lock(mutex_);
    if (taken) {
        ++progress_.sent;
        ++result_.sent;
        return;
    }
    ++progress_.refused;
    // The post-increment keeps only the first refusal's reason, even when that reason is empty.
    if (result_.refused++ == 0) result_.firstRefusal = reason;
}

// --- TraceListReader --------------------------------------------------------

bool TraceListReader::Next(TraceFileEntry& entry)
{
    // Position counts entries, not bytes; entries are copied out, so the list can be read again.
    if (next_ >= entries_.size()) return false;
    entry = entries_[next_++];
    return true;
}

}  // namespace orvane
