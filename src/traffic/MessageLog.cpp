#include "traffic/MessageLog.h"

#include <system_error>
#include <utility>

#include "traffic/LogFile.h"

namespace orvane {

MessageLog::MessageLog(std::size_t logQueueBytes) : logQueueBytes_(logQueueBytes) {}

// The writer's notices reach pending_ and linesReady_: it must end while they still exist.
MessageLog::~MessageLog()
{
    std::lock_guard lock(settingsMutex_);
    ReplaceWriter(nullptr);
}

void MessageLog::AddLine(std::string line, MessageKind kind)
{
    if (!Passes(kind)) return;
    if (!hasWriter_.load(std::memory_order_acquire)) return Queue(std::move(line));
    // The list gets the line before the writer does, so that a notice the writer makes about this
    // line (a write error) always follows it in the list.
    Queue(line);
    std::lock_guard lock(writerMutex_);
    if (writer_) writer_->AddLine(line);
}

bool MessageLog::Passes(MessageKind kind) const
{
    switch (kind) {
        case MessageKind::Incoming:
            return showIncoming_.load();
        case MessageKind::Outgoing:
            return showOutgoing_.load();
        case MessageKind::Notice:
            return true;
    }
    return false;
}

void MessageLog::Queue(std::string line)
{
    bool wasEmpty;
    {
        std::lock_guard lock(pendingMutex_);
        wasEmpty = pending_.empty();
        // Lines older than the newest kMaxLines would scroll out of the list at the next Drain.
        while (pending_.size() >= MessageList::kMaxLines) pending_.pop_front();
        pending_.push_back(std::move(line));
    }
    if (wasEmpty) NotifyLinesReady();
}

void MessageLog::NotifyLinesReady()
{
    std::lock_guard lock(callbackMutex_);
    if (linesReady_) linesReady_();
}

void MessageLog::SetLinesReadyCallback(std::function<void()> callback)
{
    std::lock_guard lock(callbackMutex_);
    linesReady_ = std::move(callback);
}

bool MessageLog::Drain()
{
    std::deque<std::string> batch;
    {
        std::lock_guard lock(pendingMutex_);
        batch.swap(pending_);
    }
    for (auto& line : batch) list_.Append(std::move(line));
    return !batch.empty();
}

void MessageLog::ClearLines()
{
    {
        std::lock_guard lock(pendingMutex_);
        pending_.clear();
    }
    list_.Clear();
}

std::size_t MessageLog::PendingCount() const
{
    std::lock_guard lock(pendingMutex_);
    return pending_.size();
}

LogFileResult MessageLog::SetLogFile(bool save, const std::string& name)
{
    std::lock_guard lock(settingsMutex_);
    if (!save || name.empty()) {
        ReplaceWriter(nullptr);
        logFileName_ = save ? std::string() : name;
        return {};
    }
    if (LoggingTo(name)) return {.done = false, .error = std::nullopt};
    logFileName_ = name;
    std::optional<std::string> error;
    ReplaceWriter(OpenWriter(name, error));
    return {.done = !error, .error = std::move(error)};
}

std::unique_ptr<LogWriter> MessageLog::OpenWriter(const std::string& name, std::optional<std::string>& error)
{
    auto file = std::make_unique<LogFile>();
    error = file->Open(name);
    if (error) return nullptr;
    try {
        return std::make_unique<LogWriter>(std::move(file), logQueueBytes_,
                                           [this](std::string line) { Queue(std::move(line)); });
    } catch (const std::system_error& failure) {  // no thread to be had
        error = failure.code().message();
        return nullptr;
    }
}

bool MessageLog::LoggingTo(const std::string& name) const
{
    std::lock_guard lock(writerMutex_);
    return writer_ && !writer_->Stopped() && writer_->Name() == name;
}

void MessageLog::ReplaceWriter(std::unique_ptr<LogWriter> writer)
{
    {
        std::lock_guard lock(writerMutex_);
        writer_.swap(writer);
        hasWriter_.store(writer_ != nullptr, std::memory_order_release);
    }
    writer.reset();
}

bool MessageLog::LogToFile() const
{
    std::lock_guard lock(writerMutex_);
    return writer_ && !writer_->Stopped();
}

std::string MessageLog::LogFileName() const
{
    std::lock_guard lock(settingsMutex_);
    return logFileName_;
}

// settingsMutex_ keeps the writer alive; writerMutex_ is not held while waiting, so that AddLine
// goes on.
void MessageLog::FlushLogFile()
{
    std::lock_guard lock(settingsMutex_);
    LogWriter* writer;
    {
        std::lock_guard writerLock(writerMutex_);
        writer = writer_.get();
    }
    if (writer != nullptr) writer->Flush();
}

}  // namespace orvane
