// Watchers of a port's received frames beside the message list (the live plot of a window), added
// and removed while frames arrive.
//
// Thread rule: Deliver runs on the CAN server's callback threads, several at once, and never
// waits for anything but mutex_, held only to copy the list pointer. Add and Remove run on any
// thread (the window thread). mutex_ guards taps_; any_ mirrors whether taps_ holds a tap, so that
// a port without taps takes no lock. A removed tap may still get the frames of deliveries already
// under way: its owner shares it, so it lives until they end.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "traffic/CanFrame.h"

namespace orvane {

class FrameTap {
public:
    virtual ~FrameTap() = default;
    // A frame received at now (steady clock). Runs on a callback thread: must not block.
    virtual void OnFrame(const CanFrame& frame, std::chrono::steady_clock::time_point now) = 0;
};

class FrameTaps {
public:
    void Add(std::shared_ptr<FrameTap> tap);
    void Remove(const FrameTap* tap);
    void Deliver(const CanFrame& frame, std::chrono::steady_clock::time_point now) const;
    // Whether a tap watches (so that a port without one reads no clock for it).
    bool Any() const { return any_.load(std::memory_order_relaxed); }

private:
    using List = std::vector<std::shared_ptr<FrameTap>>;
    mutable std::mutex mutex_;
    std::shared_ptr<const List> taps_ =
        std::make_shared<List>();  // guarded by mutex_; never changed in place
    std::atomic<bool> any_{false};
};

}  // namespace orvane
