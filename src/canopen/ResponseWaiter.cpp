/*
 * Arms one expectation of an answer frame, lets receive callbacks settle it with the first frame
 * that matches, and lets the transacting thread block until then. ExpectFrame or ExpectFields
 * store the pattern and clear answered_; OfferFrame tests each offered frame under mutex_, keeps
 * the first match and wakes the waiter; WaitAnswer sleeps on the condition variable; Received
 * hands back a copy of the kept frame.
 */
#include "canopen/ResponseWaiter.h"

#include <utility>

namespace orvane {

void ResponseWaiter::ExpectFrame(const FramePattern& expected, const FramePattern& mask, Accept accept)
{
    std::lock_guard lock(mutex_);
    expected_ = expected;
    mask_ = mask;
    accept_ = std::move(accept);
    // Clearing answered_ re-arms the waiter, so a frame kept from the previous transaction no
    // longer counts and the next match is taken.
    answered_ = false;
}

void ResponseWaiter::ExpectFields(std::optional<std::uint16_t> cobId, std::optional<std::uint8_t> rtr,
                                  std::optional<std::uint8_t> dlc,
                                  const std::array<std::optional<std::uint8_t>, 8>& bytes)
{
    FramePattern expected;
    FramePattern mask;
    if (cobId) {
        expected.cobId = *cobId;
        // A field left out keeps mask 0, so every value matches it; 0x7FF compares all 11 bits, so
        // cobId 0x585 matches only 0x585.
        mask.cobId = 0x7FF;
    }
    if (rtr) {
        expected.rtr = *rtr;
        mask.rtr = 1;
    }
    if (dlc) {
        expected.dlc = *dlc;
        mask.dlc = 0x0F;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i]) {
            expected.data[i] = *bytes[i];
            mask.data[i] = 0xFF;
        }
    }
    // No further test is passed, so any earlier accept_ is replaced by an empty one.
    ExpectFrame(expected, mask);
}

bool ResponseWaiter::WaitAnswer(std::chrono::milliseconds timeout, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // The lock is released while waiting; the result is the predicate's value, so a timeout or a
    // stop request with no answer gives false.
    return answeredCv_.wait_for(lock, stop, timeout, [this] { return answered_; });
}

CanFrame ResponseWaiter::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void ResponseWaiter::OfferFrame(const CanFrame& frame)
{
    {
        std::lock_guard lock(mutex_);
        // Once settled, later frames are dropped until the next Expect, so Received keeps the
        // first match.
        if (answered_ || !Matches(frame, expected_, mask_)) return;
        if (accept_ && !accept_(frame)) return;
        received_ = frame;
        answered_ = true;
    }
    answeredCv_.notify_all();
}

bool ResponseWaiter::Matches(const CanFrame& frame, const FramePattern& expected, const FramePattern& mask)
{
    // Only bits set in the mask are compared: mask 0xE0 with expected 0x40 takes a command byte
    // 0x43, since 0x43 & 0xE0 is 0x40.
    if ((frame.cobId & mask.cobId) != (expected.cobId & mask.cobId)) return false;
    if ((frame.rtr & mask.rtr) != (expected.rtr & mask.rtr)) return false;
    if ((frame.dlc & mask.dlc) != (expected.dlc & mask.dlc)) return false;
    for (std::size_t i = 0; i < frame.data.size(); ++i) {
        if ((frame.data[i] & mask.data[i]) != (expected.data[i] & mask.data[i])) return false;
    }
    return true;
}

}  // namespace orvane
