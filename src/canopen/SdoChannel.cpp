#include "canopen/SdoChannel.h"

#include "canserver/PortConnection.h"
#include "protocol/FunctionCodes.h"
#include "protocol/SdoProtocol.h"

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
    if (!AwaitReservation(stop)) {
        exchange.outcome = SdoExchange::Outcome::Cancelled;
        return exchange;
    }
    const Clock::time_point began = Clock::now();
    const int node = request.cobId & 0x7F;
    // Armed before sending: an answer may arrive before SendFrame returns.
    waiter_.ExpectFrame(expected, mask, accept);
    ledger_.OnRequest(request, began);
    if (!port.SendFrame(&request)) return exchange;
    if (!waiter_.WaitAnswer(timeout, stop)) {
        if (stop.stop_requested()) {
            // The node may still answer: that answer belongs to this request alone.
            reservedUntil_ = began + timeout;
            exchange.outcome = SdoExchange::Outcome::Cancelled;
        } else {
            exchange.outcome = SdoExchange::Outcome::TimedOut;
        }
        return exchange;
    }
    exchange.outcome = SdoExchange::Outcome::Answered;
    exchange.answer = waiter_.Received();
    exchange.conflict = ledger_.ConflictSince(node, began - kConflictMemory);
    return exchange;
}

bool SdoChannel::AwaitReservation(const std::stop_token& stop)
{
    if (!reservedUntil_) return true;
    const Clock::time_point now = Clock::now();
    if (now < *reservedUntil_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*reservedUntil_ - now);
        // The waiter is still armed for the cancelled request's answer.
        waiter_.WaitAnswer(left, stop);
        if (stop.stop_requested()) return false;
    }
    reservedUntil_.reset();
    return true;
}

std::optional<std::string> SdoChannel::Offer(const CanFrame& frame, Clock::time_point now)
{
    const int blockNode = blockNode_.load();
    const bool blockFrame = blockNode != 0 && (frame.cobId == kCobSdoAnswer + blockNode ||
                                               frame.cobId == kCobSdoRequest + blockNode);
    if (blockFrame) {
        queue_.Offer(frame);
        return std::nullopt;
    }
    // The ledger sees the answer before the waiter releases its transaction, whose next request
    // would otherwise open a new entry that this answer then closed.
    ledger_.OnRequest(frame, now);
    const bool second = ledger_.OnAnswer(frame, now);
    const int node = frame.cobId & 0x7F;
    // The conflict is recorded before the frame reaches a transaction, which looks for it as soon
    // as it has the frame; it is told once per interval.
    const bool tell = second && ledger_.RecordConflict(node, AnsweredTwiceText(node), now);
    waiter_.OfferFrame(frame);
    queue_.Offer(frame);
    if (!tell) return std::nullopt;
    return AnsweredTwiceText(node);
}

SdoChannel::Transfer::Transfer(SdoChannel& channel, PortConnection& port, int nodeId, std::stop_token stop)
    : channel_(channel), port_(port), nodeId_(nodeId), stop_(std::move(stop)), turn_(channel, stop_)
{
    if (!turn_.Taken() || !channel_.AwaitReservation(stop_)) return;
    began_ = true;
    start_ = Clock::now();
    channel_.queue_.Arm(static_cast<std::uint16_t>(kCobSdoAnswer + nodeId_));
}

SdoChannel::Transfer::~Transfer()
{
    if (!began_) return;
    channel_.blockNode_.store(0);
    channel_.queue_.Disarm();
}

bool SdoChannel::Transfer::Send(const std::array<std::uint8_t, 8>& data)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(kCobSdoRequest + nodeId_);
    frame.dlc = kSdoFrameLength;
    frame.data = data;
    if (channel_.blockNode_.load() == 0) channel_.ledger_.OnRequest(frame, Clock::now());
    return port_.SendFrame(&frame);
}

SdoFrameQueue::Wait SdoChannel::Transfer::Next(std::chrono::milliseconds timeout, CanFrame* frame)
{
    return channel_.queue_.Next(timeout, stop_, frame);
}

std::optional<std::string> SdoChannel::Transfer::Conflict() const
{
    return channel_.ledger_.ConflictSince(nodeId_, start_ - kConflictMemory);
}

void SdoChannel::Transfer::SetBlockFrames(bool on)
{
    channel_.blockNode_.store(on ? nodeId_ : 0);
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
