// The SDO channel of one port: its answer waiter and the lock that keeps one transaction at a time.
//
// Thread rule: Transact runs on any thread but a CAN server callback thread and blocks up to its
// time-out; transactions on one channel are serialised: one holds the channel (busy_) from arming
// the waiter to the end of the wait, the others wait for it, and a stop request ends that wait at
// once too, so a caller being stopped never waits out another caller's transaction. mutex_ guards
// busy_. Offer runs on the callback threads and never waits beyond the waiter's short lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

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
    // Waits for the channel, arms the waiter for the answer, sends the request through the port
    // and waits for the answer, at most timeout; a stop request ends either wait at once
    // (Cancelled; nothing is sent when it comes before the channel is free).
    SdoExchange Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                         const FramePattern& mask, const ResponseWaiter::Accept& accept,
                         std::chrono::milliseconds timeout, std::stop_token stop = {});
    // A received frame; settles the transaction in progress when it is its answer.
    void Offer(const CanFrame& frame) { waiter_.OfferFrame(frame); }

private:
    // Waits until no other transaction holds the channel and takes it; false on a stop request.
    bool Take(const std::stop_token& stop);
    void Free();

    std::mutex mutex_;
    std::condition_variable_any freed_;
    bool busy_ = false;
    ResponseWaiter waiter_;
};

}  // namespace orvane
