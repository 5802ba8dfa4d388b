/*
 * Passes a node's SDO answers from the CAN receive callbacks to the transferring thread. Arm picks
 * the identifier and drops stale frames, Offer filters and queues frames, and Next waits for one.
 */
#include "canopen/SdoFrameQueue.h"

#include "protocol/SdoProtocol.h"

namespace orvane {

void SdoFrameQueue::Arm(std::uint16_t cobId)
{
    std::lock_guard lock(mutex_);
    cobId_ = cobId;
    frames_.clear();
}

void SdoFrameQueue::Disarm()
{
    std::lock_guard lock(mutex_);
    cobId_.reset();
    frames_.clear();
}

SdoFrameQueue::Wait SdoFrameQueue::Next(std::chrono::milliseconds timeout, const std::stop_token& stop,
                                        CanFrame* frame)
{
    std::unique_lock lock(mutex_);
    // The wait ends on a queued frame, a timeout or a stop. If no frame arrived, a requested stop
    // wins over a timeout.
    if (!queued_.wait_for(lock, stop, timeout, [this] { return !frames_.empty(); }))
        return stop.stop_requested() ? Wait::kCancelled : Wait::kTimedOut;
    *frame = frames_.front();
    frames_.pop_front();
    return Wait::kFrame;
}

void SdoFrameQueue::Offer(const CanFrame& frame)
{
    // Remote frames and frames that are not 8 bytes long are dropped before the lock is taken.
    if (frame.rtr != 0 || frame.dlc != kSdoFrameLength) return;
    {
        std::lock_guard lock(mutex_);
        if (!cobId_ || frame.cobId != *cobId_) return;
        if (frames_.size() >= kCapacity) return;
        frames_.push_back(frame);
    }
    queued_.notify_one();
}

}  // namespace orvane
