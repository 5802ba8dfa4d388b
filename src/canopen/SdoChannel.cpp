#include "canopen/SdoChannel.h"

#include "canserver/PortConnection.h"

namespace orvane {

SdoExchange SdoChannel::Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                                 const FramePattern& mask, const ResponseWaiter::Accept& accept,
                                 std::chrono::milliseconds timeout, std::stop_token stop)
{
    SdoExchange exchange;
    if (!Take(stop)) {
        exchange.outcome = SdoExchange::Outcome::Cancelled;
        return exchange;
    }
    struct Held {
        SdoChannel& channel;
        ~Held() { channel.Free(); }
    } held{*this};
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

bool SdoChannel::Take(const std::stop_token& stop)
{
    std::unique_lock lock(mutex_);
    if (!freed_.wait(lock, stop, [this] { return !busy_; })) return false;
    busy_ = true;
    return true;
}

void SdoChannel::Free()
{
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    freed_.notify_one();
}

}  // namespace orvane
