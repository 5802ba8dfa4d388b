// A message sink that records every line with its kind; safe from any thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "traffic/MessageSink.h"

namespace orvane::test {

// Keeps every line with its kind in order of arrival under mutex_; changed_ wakes WaitFor after
// each new line, so a test thread can block until some other thread has written a line.
class RecordingSink : public MessageSink {
public:
    void AddLine(std::string line, MessageKind kind) override
    {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back({std::move(line), kind});
        }
        // Notified after the lock is released, so a woken WaitFor can take mutex_ at once and look
        // at the line just added.
        changed_.notify_all();
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        // Only the text is copied out; the kinds are dropped here and are available through
        // Entries.
        for (const auto& l : lines_) out.push_back(l.first);
        return out;
    }
    std::vector<std::pair<std::string, MessageKind>> Entries() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        // There is no notify here: removing lines can never make a WaitFor condition true.
        lines_.clear();
    }
    // Waits (generously) until some line contains text.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        // The condition is checked before any wait, so a line recorded before the call is found at
        // once. An empty text matches any line, since find of an empty string returns 0, but it
        // still waits while there are no lines at all.
        return changed_.wait_for(lock, timeout, [&] {
            return std::any_of(lines_.begin(), lines_.end(),
                               [&](const auto& l) { return l.first.find(text) != std::string::npos; });
        });
    }
    int Count(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        // Counts lines, not occurrences: a line that holds the text twice counts once.
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.first.find(text) != std::string::npos;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, MessageKind>> lines_;
};

}  // namespace orvane::test
