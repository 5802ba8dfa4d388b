// Running totals of one port's traffic for its status line: frames and their nominal bits (see
// FrameBits) received and sent, error frames, and the last status the bus reported.
//
// Thread rule: every member may be called from any thread; the counting calls come from the CAN
// server's callback threads and from every sending thread at once and never wait: the totals and
// the status are relaxed atomics, so a reader may see one total a frame ahead of another.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "traffic/CanFrame.h"

namespace orvane {

// The last bus status reported: Unknown until the bus says anything.
enum class BusStatus : int { Unknown = 0, Ok = 1, Passive = 2, Lost = 3 };

// "ok", "error passive", "lost", or "-" before any report.
std::string BusStatusText(BusStatus status);

struct BusTotals {
    std::uint64_t framesReceived = 0;
    std::uint64_t framesSent = 0;
    std::uint64_t bitsReceived = 0;
    std::uint64_t bitsSent = 0;
    std::uint64_t errorFrames = 0;
};

class BusMeter {
public:
    // Each frame counts its nominal bits by its format (FrameBits): classic or FD, base or extended.
    void CountReceived(const CanFrame& frame);
    void CountSent(const CanFrame& frame);
    // One error frame or error report of the bus.
    void CountErrorFrame() { errorFrames_.fetch_add(1, std::memory_order_relaxed); }
    void SetStatus(BusStatus status) { status_.store(status, std::memory_order_relaxed); }

    BusTotals Totals() const;
    BusStatus Status() const { return status_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> framesReceived_{0};
    std::atomic<std::uint64_t> framesSent_{0};
    std::atomic<std::uint64_t> bitsReceived_{0};
    std::atomic<std::uint64_t> bitsSent_{0};
    std::atomic<std::uint64_t> errorFrames_{0};
    std::atomic<BusStatus> status_{BusStatus::Unknown};
};

}  // namespace orvane
