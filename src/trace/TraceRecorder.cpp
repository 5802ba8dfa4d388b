/*
 * Drives a recording worker. Start launches Run, which wakes every period or on a stop request,
 * writes the new store entries through Pass, and after the stop or the first write fault commits
 * in Finish. next_ is the next entry number to write. A pass that finds next_ below the snapshot's
 * first entry counts the gap as lost and moves on.
 */
#include "trace/TraceRecorder.h"

namespace orvane {

TraceRecorder::TraceRecorder(const FrameStore& store, std::unique_ptr<TraceFileWriter> writer, From from,
                             std::chrono::milliseconds period)
    : store_(store), writer_(std::move(writer)), period_(period)
{
    // With Now, recording starts at the store's current append count, so entries already held are
    // left out.
    next_ = from == From::Now ? store_.Appended() : 0;
}

TraceRecorder::~TraceRecorder()
{
    if (worker_.joinable()) Stop();
}

void TraceRecorder::SetOnFinished(std::function<void(const TraceRecordResult&)> onFinished)
{
    onFinished_ = std::move(onFinished);
}

void TraceRecorder::Start()
{
    // A recorder runs once: after Finish, Start does nothing.
    if (!worker_.joinable() && !finished_) worker_ = std::thread([this] { Run(); });
}

void TraceRecorder::RequestStop()
{
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

TraceRecordResult TraceRecorder::Stop()
{
    RequestStop();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    return result_;
}

void TraceRecorder::Run()
{
    bool ok = true;
    for (;;) {
        bool stop;
        {
            std::unique_lock lock(mutex_);
            // Even when stop is seen, one more Pass runs before the loop ends, so entries appended
            // up to the stop are written before the commit.
            wake_.wait_for(lock, period_, [this] { return stopRequested_; });
            stop = stopRequested_;
        }
        ok = Pass();
        if (stop || !ok) break;
    }
    Finish(ok);
}

bool TraceRecorder::Pass()
{
    const FrameStoreView view = store_.Snapshot();
    if (next_ < view.First()) {
        // If next_ is 100 and the snapshot starts at 130, 30 entries are added to lost.
        lost_ += view.First() - next_;
        next_ = view.First();
    }
    for (; next_ < view.End(); ++next_) {
        const TraceRecord& record = view.Record(next_);
        bool ok;
        if (record.kind == TraceKind::Received || record.kind == TraceKind::Sent) {
            ok = writer_->Write(view.Frame(next_), record.kind);
            if (ok) ++written_;
        } else {
            ok = writer_->WriteNotice(record.timeStamp, view.NoticeText(next_),
                                      record.kind == TraceKind::Error);
        }
        if (!ok) return false;
    }
    return true;
}

void TraceRecorder::Finish(bool writeOk)
{
    TraceRecordResult result;
    // After a write fault Commit is not called, and the error reported is the writer's.
    result.committed = writeOk && writer_->Commit();
    if (!result.committed) result.error = writer_->Error();
    result.written = written_.load();
    result.lost = lost_.load();
    result.notices = writer_->Skipped();
    // A file not committed goes now, not when the recorder does.
    writer_.reset();
    {
        std::lock_guard lock(mutex_);
        result_ = result;
    }
    // Set only after result_ is stored under the lock, so Finished never reports true before the
    // result exists.
    finished_ = true;
    if (onFinished_) onFinished_(result);
}

}  // namespace orvane
