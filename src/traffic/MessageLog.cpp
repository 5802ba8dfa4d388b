#include "traffic/MessageLog.h"

#include <utility>

namespace orvane {

void MessageLog::AddLine(std::string line, MessageKind kind)
{
    if (!Passes(kind)) return;
    file_.WriteLine(line);
    Queue(std::move(line));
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

bool MessageLog::SetLogFile(bool save, const std::string& name)
{
    std::lock_guard lock(settingsMutex_);
    if (!save) {
        file_.Close();
        logFileName_ = name;
        return true;
    }
    if (name.empty()) {
        file_.Close();
        logFileName_.clear();
        return true;
    }
    if (file_.IsOpen() && file_.Name() == name) return false;
    logFileName_ = name;
    return file_.Open(name);
}

bool MessageLog::LogToFile() const
{
    return file_.IsOpen();
}

std::string MessageLog::LogFileName() const
{
    std::lock_guard lock(settingsMutex_);
    return logFileName_;
}

}  // namespace orvane
