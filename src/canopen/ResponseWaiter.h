// The single SDO answer waiter of a port.
//
// Thread rule: Expect and Wait run on the transacting thread (one transaction at a time per port is
// kept by the SDO channel); OfferFrame runs on the CAN server's callback threads and never blocks
// beyond the short state lock. mutex_ guards every field below it; the condition variable carries
// the "answered" signal.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

#include "traffic/CanFrame.h"

namespace orvane {

// Which bits of a frame take part in matching, and the values they must have.
struct FramePattern {
    std::uint16_t cobId = 0;
    std::uint8_t rtr = 0;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
};

class ResponseWaiter {
public:
    // A further test a matching frame must pass; called under the waiter's lock, so it must not
    // block.
    using Accept = std::function<bool(const CanFrame&)>;

    // Arms with a whole expected record and its mask (and, when given, the further test).
    void ExpectFrame(const FramePattern& expected, const FramePattern& mask, Accept accept = {});
    // Arms field by field; an empty optional leaves that field out of the comparison.
    void ExpectFields(std::optional<std::uint16_t> cobId, std::optional<std::uint8_t> rtr,
                      std::optional<std::uint8_t> dlc,
                      const std::array<std::optional<std::uint8_t>, 8>& bytes);
    // Waits until settled, at most timeout, or until stop is requested. True when an answer
    // settled the waiter in time.
    bool WaitAnswer(std::chrono::milliseconds timeout, std::stop_token stop = {});
    // The frame that settled the waiter last.
    CanFrame Received() const;

    // Receive side: takes the frame when armed and it matches. Never waits.
    void OfferFrame(const CanFrame& frame);

    static bool Matches(const CanFrame& frame, const FramePattern& expected, const FramePattern& mask);

private:
    mutable std::mutex mutex_;
    std::condition_variable_any answeredCv_;
    // Starts armed with an empty expectation: the first frame offered settles it.
    bool answered_ = false;
    CanFrame received_;
    FramePattern expected_;
    FramePattern mask_;
    Accept accept_;
};

}  // namespace orvane
