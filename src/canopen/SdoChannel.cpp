#include "canopen/SdoChannel.h"

#include "canserver/PortConnection.h"

namespace orvane {

SdoExchange SdoChannel::Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                                 const FramePattern& mask, const ResponseWaiter::Accept& accept,
                                 std::chrono::milliseconds timeout, std::stop_token stop)
{
    SdoExchange exchange;
    if (!TakeTurn(stop)) {
        exchange.outcome = SdoExchange::Outcome::Cancelled;
        return exchange;
    }
    struct Turn {
        SdoChannel& channel;
        ~Turn() { channel.GiveTurn(); }
    } turn{*this};
    // Armed before sending: an answer may arrive before SendFrame returns.
    waiter_.ExpectFrame(expected, mask, accept);
    if (!port.SendFrame(&request)) return exchange;
    if (!waiter_.WaitAnswer(timeout, stop)) {
        exchange.outcome =
            stop.stop_requested() ? SdoExchange::Outcome::Cancelled : SdoExchange::Outcome::TimedOut;
        return exchange;
    }
    exchange.outcome = SdoExchange::Outcome::Answered;
    exchange.answer = waiter_.Received();
    return exchange;
}

bool SdoChannel::TakeTurn(std::stop_token stop)
{
    std::unique_lock lock(turnMutex_);
    // A stop that came before a free turn also counts: the caller asked for nothing to be sent.
    if (!turnFree_.wait(lock, stop, [this] { return !busy_; }) || stop.stop_requested()) return false;
    busy_ = true;
    return true;
}

void SdoChannel::GiveTurn()
{
    {
        std::lock_guard lock(turnMutex_);
        busy_ = false;
    }
    turnFree_.notify_one();
}

}  // namespace orvane
