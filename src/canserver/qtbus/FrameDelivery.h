// Hands what one read of the bus brought to a callback sink, in the order received: data and remote
// frames (base, extended and FD alike) gathered into one OnFrames batch, error frames decoded into
// OnBusStatus and OnBusError, each error with its own text. The one delivery road of the adapter, shared by
// the plugin's reader on the I/O thread and the SocketCAN socket reader on its own thread.
//
// Thread rule: a FrameDelivery is used on one thread at a time (the one that reads); the sink must
// allow being called on it (callbacks never wait). stopped, when given, is asked on that thread
// only: once it says true after a callback, nothing more is delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canserver/ICanCallBack.h"
#include "traffic/CanFrame.h"

namespace orvane {

class FrameDelivery {
public:
    // sink and busName must outlive the delivery; stopped may be empty.
    FrameDelivery(ICanCallBack& sink, const std::string& busName, std::function<bool()> stopped = {});

    // Gathers a data frame or remote request (its data bytes are not passed on: it has none on the
    // bus, whatever its length); dlc is cut to 8.
    void Data(std::uint16_t cobId, bool remote, std::uint8_t dlc, const std::uint8_t* data,
              std::uint64_t stamp);
    // Gathers an extended (29-bit) or CAN FD frame as given: identifier, format bits, DLC (FD: the
    // FD DLC code), its bytes and stamp; a remote request's bytes are cleared.
    void Layer2(const CanFrame& frame);
    // Hands over the frames gathered so far, then the decoded error frame. errorClass: the frame's
    // error bits; data/size: its payload.
    void Error(std::uint32_t errorClass, const std::uint8_t* data, std::size_t size, std::uint64_t stamp);
    // Hands over the frames gathered so far, then reports number with its text.
    void BusError(std::int32_t number, std::string_view text, std::uint64_t stamp);
    // Hands over the frames gathered so far (call it at the end of each read).
    void Flush();

private:
    bool Stopped() const { return stopped_ && stopped_(); }

    ICanCallBack& sink_;
    const std::string& busName_;
    const std::function<bool()> stopped_;
    std::vector<CanFrame> frames_;  // gathered since the last flush
};

}  // namespace orvane
