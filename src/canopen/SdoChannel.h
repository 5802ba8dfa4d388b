// The SDO channel of one port: its answer waiter and the lock that keeps one transaction at a time.
//
// Thread rule: Transact runs on any thread but a CAN server callback thread and blocks up to its
// time-out; transactions on one channel are serialised by the turn (owner_ and depth_, guarded by
// turnMutex_, announced by turnFree_), held from arming the waiter to the end of the
// wait. A Sequence holds the turn across several transactions of its thread (a write enable and the
// write it enables), so that no other caller's request comes between them; the holding thread's own
// transactions take the turn again without waiting. Waiting for the turn ends at once on a stop
// request, like the wait for the answer. Offer runs on the callback threads and never waits beyond
// the waiter's short lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "canopen/ResponseWaiter.h"
#include "traffic/CanFrame.h"

namespace orvane {

class PortConnection;

struct SdoExchange {
    enum class Outcome { NotSent, TimedOut, Cancelled, Answered };
    Outcome outcome = Outcome::NotSent;
    CanFrame answer;
};

class SdoChannel {
public:
    // Holds the channel's turn for the transactions its thread makes while it lives. Taken() is
    // false when a stop came first; those transactions are then cancelled as well.
    class Sequence {
    public:
        Sequence(SdoChannel& channel, std::stop_token stop)
            : channel_(channel), taken_(channel.TakeTurn(stop))
        {
        }
        ~Sequence()
        {
            if (taken_) channel_.GiveTurn();
        }
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;
        bool Taken() const { return taken_; }

    private:
        SdoChannel& channel_;
        const bool taken_;
    };

    // Waits for the channel's turn, arms the waiter for the answer, sends the request through the
    // port and waits for the answer, at most timeout; a stop request ends either wait at once
    // (Cancelled; nothing is sent when it comes before the turn).
    SdoExchange Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                         const FramePattern& mask, const ResponseWaiter::Accept& accept,
                         std::chrono::milliseconds timeout, std::stop_token stop = {});
    // A received frame; settles the transaction in progress when it is its answer.
    void Offer(const CanFrame& frame) { waiter_.OfferFrame(frame); }

private:
    bool TakeTurn(std::stop_token stop);
    void GiveTurn();

    std::mutex turnMutex_;
    std::condition_variable_any turnFree_;
    std::thread::id owner_;  // the thread holding the turn while depth_ > 0
    int depth_ = 0;          // how often owner_ took it; 0: the turn is free
    ResponseWaiter waiter_;
};

}  // namespace orvane
