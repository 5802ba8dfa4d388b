/*
 * AddLine appends to queued_ under mutex_ and wakes the writer thread; Run swaps the queue into
 * writing_ and writes it through WriteBatch without the lock; Flush waits on progress_ until
 * handled_ reaches the count of lines added before its call. A failed Append runs Stop, which
 * drops everything queued, and ends Run, setting finished_ so that every waiting Flush returns.
 */
#include "traffic/LogWriter.h"

#include <optional>
#include <utility>

#include "base/VisibleText.h"
#include "traffic/CanFrame.h"

namespace orvane {

LogWriter::LogWriter(std::unique_ptr<LogTarget> target, std::size_t queueBytes, NoticeCallback notice)
    : target_(std::move(target)), name_(target_->Name()), queueBytes_(queueBytes), notice_(std::move(notice))
{
    thread_ = std::thread([this] { Run(); });
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LogWriter::AddLine(std::string_view line)
{
    bool wasIdle;
    {
        std::lock_guard lock(mutex_);
        if (stopped_.load()) return;
        ++added_;
        // The writer sleeps on wake_ only while nothing is queued or dropped, so the first line or
        // drop after it took the queue must notify; later lines need not.
        wasIdle = queuedLines_ == 0 && dropped_ == 0;
        const bool belowBatch = queued_.size() < kBatchBytes;
        // The line's '\n' counts: with queueBytes 1048576 and 1048570 queued, a 6-byte line needs
        // 7 and is dropped, while a 5-byte one fits exactly.
        if (queued_.size() + line.size() + 1 > queueBytes_) {
            ++dropped_;
        } else {
            queued_.append(line);
            queued_.push_back('\n');
            ++queuedLines_;
        }
        // A full batch ends the gathering at once.
        wasIdle = wasIdle || (belowBatch && queued_.size() >= kBatchBytes);
    }
    if (wasIdle) wake_.notify_one();
}

void LogWriter::Flush()
{
    std::unique_lock lock(mutex_);
    const std::uint64_t target = added_;
    ++flushWaiters_;
    wake_.notify_one();
    // Run adds written and dropped lines alike to handled_, and finished_ releases the waiters
    // once the writer loop has ended, after a stop or a failed write.
    progress_.wait(lock, [&] { return handled_ >= target || finished_; });
    --flushWaiters_;
}

void LogWriter::Gather(std::unique_lock<std::mutex>& lock)
{
    wake_.wait_for(lock, kGatherTime,
                   [this] { return queued_.size() >= kBatchBytes || flushWaiters_ > 0 || stopping_; });
}

void LogWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return queuedLines_ > 0 || dropped_ > 0 || stopping_; });
        // Reached only when stopping_ woke the writer with nothing left; while lines remain it
        // keeps writing, even when stopping.
        if (queuedLines_ == 0 && dropped_ == 0) break;  // stopping, all written
        Gather(lock);
        // Take everything at once; the emptied buffer of the last batch takes the new lines.
        writing_.swap(queued_);
        const std::uint64_t lines = std::exchange(queuedLines_, 0);
        const std::uint64_t dropped = std::exchange(dropped_, 0);
        lock.unlock();
        const bool written = WriteBatch(dropped);
        lock.lock();
        if (!written) break;
        handled_ += lines + dropped;
        progress_.notify_all();
    }
    finished_ = true;
    lock.unlock();
    progress_.notify_all();
}

// Writer thread, without lock. The drop notice goes after the queued lines: the dropped lines
// came after them.
bool LogWriter::WriteBatch(std::uint64_t dropped)
{
    std::string notice;
    if (dropped > 0) {
        notice = DropNotice(dropped);
        writing_.append(notice);
        writing_.push_back('\n');
    }
    const std::optional<std::string> error = target_->Append(writing_);
    writing_.clear();
    if (error) {
        Stop(*error);
        return false;
    }
    if (dropped > 0 && notice_) notice_(std::move(notice));
    return true;
}

// Writer thread, without lock.
void LogWriter::Stop(const std::string& reason)
{
    {
        std::lock_guard lock(mutex_);
        stopped_.store(true);
        // Swapping with an empty string releases the buffer's memory, which clear() would keep.
        std::string().swap(queued_);
        queuedLines_ = 0;
        dropped_ = 0;
    }
    target_.reset();
    if (notice_) {
        notice_(FormatNotice("Log file " + VisibleText(name_) + ": " + reason + "; logging stopped",
                             std::nullopt, true, false));
    }
}

std::string LogWriter::DropNotice(std::uint64_t dropped) const
{
    // For example, 1 gives "1 line was" and 3 gives "3 lines were".
    const std::string count =
        dropped == 1 ? std::string("1 line was") : std::to_string(dropped) + " lines were";
    return FormatNotice(
        "Log file " + VisibleText(name_) + ": " + count + " not written (writing fell behind)", std::nullopt,
        false, false);
}

}  // namespace orvane
