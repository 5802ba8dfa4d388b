// Records a port's trace into a trace file as it grows: a worker thread takes a snapshot of the
// frame store every period, writes the entries appended since the last one, and on Stop writes
// the rest and commits the file (renamed into place only then). Entries the store dropped to its
// budget before the worker wrote them are counted as lost and reported, never passed over in
// silence. Notices and errors go to the writer, which passes them over (the formats hold frames
// only).
//
// Thread rule: construct, Start, RequestStop, Stop and the destructor on one owning thread; Written,
// Lost and Finished from any thread (atomics). The worker alone touches the writer and next_; mutex_
// guards stopRequested_ and result_ (the worker fills result_ once, before finished_ is set, and
// then lets the writer go, so that a file not committed is removed at once). The
// store must outlive the recorder. onFinished runs on the worker thread, as its last step: post
// from it, never touch a widget.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "trace/TraceFile.h"
#include "traffic/FrameStore.h"

namespace orvane {

struct TraceRecordResult {
    std::uint64_t written = 0;  // frames written to the file
    std::uint64_t lost = 0;     // entries the store dropped before they were written
    std::uint64_t notices = 0;  // notices and errors passed over
    bool committed = false;     // the file is in place, whole
    std::string error;          // why not: the writer's or the system's reason
};

class TraceRecorder {
public:
    // Which entries are recorded: from the store's next entry on, or from the oldest it holds.
    enum class From { Now, Oldest };
    static constexpr std::chrono::milliseconds kDefaultPeriod{500};

    TraceRecorder(const FrameStore& store, std::unique_ptr<TraceFileWriter> writer, From from = From::Now,
                  std::chrono::milliseconds period = kDefaultPeriod);
    // Stops the worker (writing the rest and committing) when it still runs, and waits for it.
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // Called once on the worker thread with the result when recording ended. Set before Start.
    void SetOnFinished(std::function<void(const TraceRecordResult&)> onFinished);
    void Start();
    // Asks the worker to write the rest and commit; does not wait.
    void RequestStop();
    // RequestStop, then waits for the worker; the result.
    TraceRecordResult Stop();

    bool Finished() const { return finished_.load(); }
    std::uint64_t Written() const { return written_.load(); }
    std::uint64_t Lost() const { return lost_.load(); }

private:
    void Run();
    // Writes the entries appended since the last pass; false on a write fault.
    bool Pass();
    void Finish(bool writeOk);

    const FrameStore& store_;
    std::unique_ptr<TraceFileWriter> writer_;
    const std::chrono::milliseconds period_;
    std::function<void(const TraceRecordResult&)> onFinished_;
    std::uint64_t next_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    TraceRecordResult result_;

    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::thread worker_;
};

}  // namespace orvane
