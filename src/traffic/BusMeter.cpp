/*
 * Counts frames and nominal bits sent and received on a bus, using lock-free atomic counters that
 * any thread may add to. Totals reads each counter on its own. BusStatusText gives the short label
 * of a bus status.
 */
#include "traffic/BusMeter.h"

#include "traffic/FrameBits.h"

namespace orvane {

namespace {

std::uint64_t BitsOf(const CanFrame& frame)
{
    // The nominal bit length from NominalFrameBits, widened for the 64-bit totals.
    return static_cast<std::uint64_t>(NominalFrameBits(frame));
}

}  // namespace

std::string BusStatusText(BusStatus status)
{
    switch (status) {
        case BusStatus::Ok:
            return "ok";
        case BusStatus::Passive:
            return "error passive";
        case BusStatus::Lost:
            return "lost";
        case BusStatus::Unknown:
            break;
    }
    // Unknown and any value outside the enum read "-".
    return "-";
}

void BusMeter::CountReceived(const CanFrame& frame)
{
    // Relaxed order: each counter stays exact, but Totals may see a frame's count without its
    // bits.
    framesReceived_.fetch_add(1, std::memory_order_relaxed);
    bitsReceived_.fetch_add(BitsOf(frame), std::memory_order_relaxed);
}

void BusMeter::CountSent(const CanFrame& frame)
{
    framesSent_.fetch_add(1, std::memory_order_relaxed);
    bitsSent_.fetch_add(BitsOf(frame), std::memory_order_relaxed);
}

BusTotals BusMeter::Totals() const
{
    BusTotals totals;
    totals.framesReceived = framesReceived_.load(std::memory_order_relaxed);
    totals.framesSent = framesSent_.load(std::memory_order_relaxed);
    totals.bitsReceived = bitsReceived_.load(std::memory_order_relaxed);
    totals.bitsSent = bitsSent_.load(std::memory_order_relaxed);
    totals.errorFrames = errorFrames_.load(std::memory_order_relaxed);
    return totals;
}

}  // namespace orvane
