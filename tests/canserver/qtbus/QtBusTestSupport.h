// Helpers of the qtbus tests: a sink that records every callback and lets the test wait for them.
//
// Thread rule: the sink's callbacks run on the adapter's I/O thread; mutex_ guards every recorded
// field and changed_ wakes waiting test threads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "canserver/ICanCallBack.h"
#include "canserver/ICanServer.h"
#include "traffic/CanFrame.h"

namespace orvane::test {

// "tcp://127.0.0.1:<port of this test run>/{port}" (see QtBusTestMain_test.cpp).
const std::string& VirtualCanPattern();
// A TCP port that is free on the loopback interface right now; 0 when none could be found.
int FreeLoopbackPort();

inline constexpr auto kGenerousWait = std::chrono::seconds(20);

struct ReceivedFrame {
    std::string busName;
    std::uint16_t cobId = 0;
    std::uint32_t flags = 0;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
    std::optional<std::uint64_t> stamp;
    std::thread::id thread;
    CanFrame whole;  // the frame as delivered
};

struct ReceivedStatus {
    std::string busName;
    int passive = 0;
};

struct ReceivedLink {
    std::string busName;
    bool up = false;
    std::string reason;
};

struct ReceivedError {
    std::string busName;
    std::int32_t number = 0;
    std::string text;  // as it came with the event
};

class RecordingSink : public ICanCallBack {
public:
    // Runs at the start of the next OnBusError, once, on the callback thread.
    void SetOnError(std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        onError_ = std::move(hook);
    }
    // Runs after each frame is recorded, on the callback thread; false: the rest of that batch is
    // not taken (as a sink that ended its server inside the callback would do).
    void SetOnFrame(std::function<bool()> hook)
    {
        std::lock_guard lock(mutex_);
        onFrame_ = std::move(hook);
    }

    int OnFrames(const char* busName, std::span<const CanFrame> frames) override
    {
        for (const CanFrame& received : frames) {
            ReceivedFrame frame{busName,
                                received.cobId,
                                received.rtr,
                                received.dlc,
                                received.data,
                                {},
                                std::this_thread::get_id(),
                                received};
            if (received.timeStamp != 0) frame.stamp = received.timeStamp;
            std::function<bool()> hook;
            {
                std::lock_guard lock(mutex_);
                frames_.push_back(frame);
                hook = onFrame_;
            }
            changed_.notify_all();
            if (hook && !hook()) break;
        }
        return 0;
    }

    int OnBusStatus(const char* busName, int passive, const std::uint64_t*) override
    {
        {
            std::lock_guard lock(mutex_);
            statuses_.push_back({busName, passive});
        }
        changed_.notify_all();
        return 0;
    }

    int OnBusError(const char* busName, std::int32_t errorNumber, std::string_view text,
                   const std::uint64_t*) override
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = std::exchange(onError_, nullptr);
        }
        if (hook) hook();
        // Kept only now, after the hook: what the text was when the event came is what counts.
        {
            std::lock_guard lock(mutex_);
            errors_.push_back({busName, errorNumber, std::string(text)});
        }
        changed_.notify_all();
        return 0;
    }

    int OnBusLink(const char* busName, bool up, const char* reason, const std::uint64_t*) override
    {
        {
            std::lock_guard lock(mutex_);
            links_.push_back({busName, up, reason != nullptr ? reason : ""});
        }
        changed_.notify_all();
        return 0;
    }

    bool WaitForLinks(std::size_t count)
    {
        return WaitUntil([count](const RecordingSink& s) { return s.links_.size() >= count; });
    }
    std::vector<ReceivedLink> Links() const
    {
        std::lock_guard lock(mutex_);
        return links_;
    }

    bool WaitForStatuses(std::size_t count)
    {
        return WaitUntil([count](const RecordingSink& s) { return s.statuses_.size() >= count; });
    }

    // Waits until the predicate over this sink's fields holds (it runs under the sink's lock, so it
    // must read the fields, not call the locking accessors); false after kGenerousWait.
    bool WaitUntil(const std::function<bool(const RecordingSink&)>& done)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGenerousWait, [&] { return done(*this); });
    }
    bool WaitForFrames(std::size_t count)
    {
        return WaitUntil([count](const RecordingSink& s) { return s.frames_.size() >= count; });
    }
    bool WaitForErrors(std::size_t count)
    {
        return WaitUntil([count](const RecordingSink& s) { return s.errors_.size() >= count; });
    }

    std::vector<ReceivedFrame> Frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<ReceivedStatus> Statuses() const
    {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::vector<ReceivedError> Errors() const
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::size_t FrameCount() const
    {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::function<bool()> onFrame_;         // guarded by mutex_
    std::function<void()> onError_;         // guarded by mutex_; runs once
    std::vector<ReceivedFrame> frames_;     // guarded by mutex_
    std::vector<ReceivedStatus> statuses_;  // guarded by mutex_
    std::vector<ReceivedError> errors_;     // guarded by mutex_
    std::vector<ReceivedLink> links_;       // guarded by mutex_
};

// The text as ASCII (anything else as '?'), for matching.
inline std::string Narrow(const std::string& text)
{
    std::string narrow;
    for (char c : text) narrow += static_cast<unsigned char>(c) < 128 ? c : '?';
    return narrow;
}

// The text as narrow UTF-8-free ASCII, for matching.
inline std::string Narrow(const std::optional<std::wstring>& text)
{
    std::string narrow;
    if (text) {
        for (wchar_t c : *text) narrow += static_cast<char>(c < 128 ? c : '?');
    }
    return narrow;
}

}  // namespace orvane::test
