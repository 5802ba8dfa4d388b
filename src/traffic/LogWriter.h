// Writes a log file on a thread of its own, so that the threads that make the lines (the CAN
// server's receive callbacks) never wait for the disk.
//
// AddLine queues a line in one text buffer of at most queueBytes bytes; the writer thread takes
// all that is queued at once and hands it to the target in one Append. Woken by a first line, the
// writer lets lines gather for up to kGatherTime (less when kBatchBytes are queued, a Flush waits
// or the writer is stopping), so a steady trickle of lines costs one wake-up and one write per
// batch, not per line. A line that does not fit
// is dropped and counted; the next time the writer takes the queue it adds, after the queued
// lines, the notice " Log file <name>: <n> lines were not written (writing fell behind)". The
// first failed Append stops the writer for good: what is queued and every later line is dropped,
// the target is closed and "*ERROR*: Log file <name>: <reason>; logging stopped" goes out once.
//
// Thread rule.
// - AddLine may be called from any thread; it waits for mutex_ only, never for the disk.
// - Flush, Stopped and Name may be called from any thread but the writer thread.
// - The constructor starts the writer thread; the destructor lets it write what is queued, then
//   joins it. No AddLine may run during or after the destructor.
// - notice runs on the writer thread, without lock, with each notice line (the drop notice, which
//   is also in the file, and the error notice); it must not block and must not call this writer.
//   A Flush waiting for the lines that led to a notice returns after the notice was handed over.
// Guards: mutex_ guards queued_, queuedLines_, dropped_, added_, handled_, flushWaiters_,
// stopping_ and finished_; stopped_ is an atomic, written under mutex_. target_ and writing_ belong to the
// writer thread while it runs.
// Lines of one calling thread keep their order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "traffic/LogTarget.h"

namespace orvane {

class LogWriter {
public:
    // About 10000 lines of the message list: more than a second of a full bus at 1 Mbit/s.
    static constexpr std::size_t kDefaultQueueBytes = std::size_t{1} << 20;
    // How long the first line of a batch waits for more, and the batch that ends the wait early.
    static constexpr std::chrono::milliseconds kGatherTime{100};
    static constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
    using NoticeCallback = std::function<void(std::string line)>;

    // target is open; queueBytes bounds the queued text, each line counting one byte for its end.
    LogWriter(std::unique_ptr<LogTarget> target, std::size_t queueBytes, NoticeCallback notice);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Any thread. Queues line for the file; drops and counts it when the queue is full; ignores it
    // once the writer stopped.
    void AddLine(std::string_view line);
    // Waits until every line added before the call was written or dropped (its drop notice
    // written), or the writer stopped.
    void Flush();
    // True once an Append failed: nothing more is written.
    bool Stopped() const { return stopped_.load(); }
    const std::string& Name() const { return name_; }

private:
    void Run();
    // Under lock: lets a batch gather (see kGatherTime).
    void Gather(std::unique_lock<std::mutex>& lock);
    bool WriteBatch(std::uint64_t dropped);
    void Stop(const std::string& reason);
    std::string DropNotice(std::uint64_t dropped) const;

    std::unique_ptr<LogTarget> target_;
    const std::string name_;
    const std::size_t queueBytes_;
    const NoticeCallback notice_;

    std::mutex mutex_;
    std::condition_variable wake_;      // to the writer: something queued or dropped, or stopping_
    std::condition_variable progress_;  // to Flush: handled_ grew or finished_
    std::string queued_;                // guarded by mutex_
    std::uint64_t queuedLines_ = 0;     // guarded by mutex_
    std::uint64_t dropped_ = 0;         // guarded by mutex_; since the writer last took the queue
    std::uint64_t added_ = 0;           // guarded by mutex_; lines taken by AddLine, ever
    std::uint64_t handled_ = 0;         // guarded by mutex_; lines written or dropped, ever
    int flushWaiters_ = 0;              // guarded by mutex_; Flush calls waiting now
    bool stopping_ = false;             // guarded by mutex_
    bool finished_ = false;             // guarded by mutex_; the writer loop has ended
    std::atomic<bool> stopped_{false};

    std::string writing_;  // writer thread only
    std::thread thread_;   // last: starts when everything above is ready
};

}  // namespace orvane
