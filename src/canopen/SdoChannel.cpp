#include "canopen/SdoChannel.h"

#include "canserver/PortConnection.h"

namespace orvane {

SdoExchange SdoChannel::Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                                 const FramePattern& mask, const ResponseWaiter::Accept& accept,
                                 std::chrono::milliseconds timeout, std::stop_token stop)
{
    std::lock_guard transaction(transactionMutex_);
    // Armed before sending: an answer may arrive before SendFrame returns.
    waiter_.ExpectFrame(expected, mask, accept);
    SdoExchange exchange;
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

}  // namespace orvane
