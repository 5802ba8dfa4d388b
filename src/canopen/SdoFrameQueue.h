// The answers of one node queued for the SDO transfer in progress: a transfer may receive several
// frames for one wait (a block of segments the node sends unanswered).
//
// Thread rule: Arm, Disarm and Next run on the transferring thread; Offer runs on the CAN server's
// callback threads and only queues under the short lock, never waiting. mutex_ guards every field
// below it; the condition variable carries the "frame queued" signal. The queue holds at most one
// block (kCapacity frames); frames beyond that are dropped (the block transfer then asks for them
// again, like for a segment lost on the bus).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "traffic/CanFrame.h"

namespace orvane {

class SdoFrameQueue {
public:
    static constexpr std::size_t kCapacity = 127;
    enum class Wait { kFrame, kTimedOut, kCancelled };

    // Takes the 8-byte frames on cobId from now on; forgets what was queued before.
    void Arm(std::uint16_t cobId);
    // Takes nothing more and forgets what was queued.
    void Disarm();
    // Waits for the next queued frame, at most timeout, or until stop is requested.
    Wait Next(std::chrono::milliseconds timeout, const std::stop_token& stop, CanFrame* frame);

    // Receive side: queues the frame when armed for its identifier. Never waits.
    void Offer(const CanFrame& frame);

private:
    mutable std::mutex mutex_;
    std::condition_variable_any queued_;
    std::optional<std::uint16_t> cobId_;
    std::deque<CanFrame> frames_;
};

}  // namespace orvane
