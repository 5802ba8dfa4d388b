/*
 * Gathers received frames into a batch that Flush hands to the sink in one OnFrames call. Error
 * frames and bus errors flush the batch first, so the sink sees events in the order they came.
 * Every sink call is skipped once stopped reports true.
 */
#include "canserver/qtbus/FrameDelivery.h"

#include <algorithm>
#include <utility>

#include "canserver/qtbus/ErrorFrameDecoder.h"

namespace orvane {

FrameDelivery::FrameDelivery(ICanCallBack& sink, const std::string& busName, std::function<bool()> stopped)
    : sink_(sink), busName_(busName), stopped_(std::move(stopped))
{
}

void FrameDelivery::Data(std::uint16_t cobId, bool remote, std::uint8_t dlc, const std::uint8_t* data,
                         std::uint64_t stamp)
{
    CanFrame& frame = frames_.emplace_back();
    frame.timeStamp = stamp;
    frame.cobId = cobId;
    frame.rtr = remote ? 1 : 0;
    // The DLC is capped at 8, so a larger value never reads past data; remote frames copy no
    // payload.
    frame.dlc = std::min<std::uint8_t>(dlc, 8);
    if (!remote) frame.SetData(data, frame.dlc);
}

void FrameDelivery::Layer2(const CanFrame& frame)
{
    CanFrame& gathered = frames_.emplace_back(frame);
    gathered.portName.clear();
    // A remote frame's copy has both payload arrays zeroed, whatever its source carried.
    if (gathered.rtr != 0) {
        gathered.data.fill(0);
        gathered.fdData.fill(0);
    }
}

void FrameDelivery::Error(std::uint32_t errorClass, const std::uint8_t* data, std::size_t size,
                          std::uint64_t stamp)
{
    Flush();
    const ErrorFrameReport report = DecodeErrorFrame(errorClass, data, size);
    if (report.passive && !Stopped()) sink_.OnBusStatus(busName_.c_str(), *report.passive, &stamp);
    for (const BusErrorReport& error : report.errors) {
        // Stopped is checked before each error, so delivery can end partway through one frame's
        // errors.
        if (Stopped()) return;
        sink_.OnBusError(busName_.c_str(), error.number, error.text, &stamp);
    }
}

void FrameDelivery::BusError(std::int32_t number, std::string_view text, std::uint64_t stamp)
{
    Flush();
    if (!Stopped()) sink_.OnBusError(busName_.c_str(), number, text, &stamp);
}

void FrameDelivery::Flush()
{
    if (frames_.empty()) return;
    // The batch is cleared even when stopped, so frames gathered then are dropped, not kept for
    // later.
    if (!Stopped()) sink_.OnFrames(busName_.c_str(), frames_);
    frames_.clear();
}

}  // namespace orvane
