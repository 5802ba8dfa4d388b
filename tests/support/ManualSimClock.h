// A clock for a simulated bus that only the test moves: time stands still until AdvanceTo, which
// steps from one due event of the bus to the next, letting the bus finish each before the next.
// Settle waits until the bus has done everything due at the present time and waits for a change.
//
// Thread rule: any thread. mutex_ guards waiters_ and every change of now_ (an atomic, so that the
// bus reads it under its own lock alone); a waiter's own lock (the bus's) is taken only while
// mutex_ is held, never the other way round, so Wait enrols without the bus's lock. One bus per clock: Settle
// takes a bus that is between two waits as busy, and with several buses it cannot tell a busy one from one
// not waiting yet.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimBus.h"

namespace orvane::test {

class ManualSimClock : public sim::SimBus::Clock {
public:
    using SimTime = sim::SimTime;

    SimTime Now() const override { return SimTime{now_.load()}; }

    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<SimTime> deadline, const std::function<bool()>& done) override
    {
        Waiter self{lock.mutex(), &wake, deadline, &done};
        lock.unlock();
        Enrol(&self, true);
        lock.lock();
        while (!done() && !Due(deadline)) wake.wait(lock);
        lock.unlock();
        Enrol(&self, false);
        lock.lock();
    }

    // True once the bus has done everything due now and waits (within a generous limit).
    bool Settle(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        while (!IdleLocked()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            // Whatever makes the bus busy also wakes it, and it leaves its wait: look again then,
            // or soon (a change that needs no wait of ours, such as a frame sent, tells no one here).
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
        return true;
    }

    // Moves the time to t, through every event the bus waits for on the way, each at its own
    // time; settles after each. False when the bus did not settle.
    bool AdvanceTo(SimTime t)
    {
        for (;;) {
            if (!Settle()) return false;
            std::unique_lock lock(mutex_);
            std::optional<SimTime> next;
            for (const Waiter* w : waiters_) {
                if (w->deadline && (!next || *w->deadline < *next)) next = w->deadline;
            }
            if (!next || *next > t) break;
            SetLocked(std::max(*next, Now()));
        }
        {
            std::unique_lock lock(mutex_);
            SetLocked(std::max(t, Now()));
        }
        return Settle();
    }
    bool Advance(SimTime d) { return AdvanceTo(Now() + d); }
    // Moves the time to t at once, as a bus thread that was not scheduled in time finds it: every
    // event due on the way is late. False when the bus did not settle.
    bool JumpTo(SimTime t)
    {
        if (!Settle()) return false;
        {
            std::unique_lock lock(mutex_);
            SetLocked(std::max(t, Now()));
        }
        return Settle();
    }

private:
    struct Waiter {
        std::mutex* lock;
        std::condition_variable* wake;
        std::optional<SimTime> deadline;
        const std::function<bool()>* done;
    };

    bool Due(std::optional<SimTime> deadline) const { return deadline && Now() >= *deadline; }

    void Enrol(Waiter* waiter, bool in)
    {
        std::lock_guard lock(mutex_);
        if (in) {
            waiters_.push_back(waiter);
        } else {
            std::erase(waiters_, waiter);
        }
        changed_.notify_all();
    }

    // Every bus waits and has nothing to do before its deadline.
    bool IdleLocked() const
    {
        if (waiters_.empty()) return false;
        return std::all_of(waiters_.begin(), waiters_.end(), [&](const Waiter* w) {
            std::lock_guard busLock(*w->lock);
            return !(*w->done)() && !Due(w->deadline);
        });
    }

    void SetLocked(SimTime t)
    {
        now_.store(t.count());
        for (const Waiter* w : waiters_) {
            std::lock_guard busLock(*w->lock);
            w->wake->notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<SimTime::rep> now_{0};
    std::vector<Waiter*> waiters_;
};

// Makes the simulated bus that a port of this name (card 0) opens, before any port opens it, on
// the clock given; the ports then share it while the caller holds it.
inline std::shared_ptr<sim::SimBus> SimBusOnClock(const std::string& portName, std::vector<SimNodeSpec> nodes,
                                                  bool pacing, std::shared_ptr<sim::SimBus::Clock> clock)
{
    sim::SimBus::Config config;
    config.nodes = std::move(nodes);
    config.pacing = pacing;
    return sim::SimBus::Acquire("KVPortal+:" + portName, config, std::move(clock));
}

}  // namespace orvane::test
