#include "canopen/SdoChannel.h"

#include "canserver/PortConnection.h"

namespace orvane {

SdoExchange SdoChannel::Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                                 const FramePattern& mask, const ResponseWaiter::Accept& accept,
                                 std::chrono::milliseconds timeout, std::stop_token stop)
{
    SdoExchange exchange;
    const Sequence turn(*this, stop);
    if (!turn.Taken()) {
        exchange.outcome = SdoExchange::Outcome::Cancelled;
        return exchange;
    }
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
    const std::thread::id self = std::this_thread::get_id();
    // A stop that came before a free turn also counts: the caller asked for nothing to be sent.
    if (!turnFree_.wait(lock, stop, [&] { return depth_ == 0 || owner_ == self; }) || stop.stop_requested())
        return false;
    owner_ = self;
    ++depth_;
    return true;
}

void SdoChannel::GiveTurn()
{
    {
        std::lock_guard lock(turnMutex_);
        if (--depth_ > 0) return;
        owner_ = {};
    }
    // Every waiter looks: one woken by its stop request takes no turn, so waking only one could
    // leave the others asleep beside a free turn.
    turnFree_.notify_all();
}

}  // namespace orvane
