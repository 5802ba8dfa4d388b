// How a bus channel's device is read. Through the plugin's own reader on the I/O thread, while the
// kernel queue behind it (when the device reads a socket) is followed for frames dropped because it
// was full; or, for SocketCAN, straight from the socket by a SocketCanReceiver on a thread of its
// own, which counts dropped frames itself.
//
// Thread rule: lives on the I/O thread and is used there only; the receiver's callbacks run on its
// own thread (see SocketCanReceiver), and stopping it waits for that thread.
#pragma once

#include <QCanBusDevice>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "canserver/qtbus/ReceiveDropCounter.h"
#include "canserver/qtbus/SocketCanReceiver.h"

namespace orvane {

class DeviceReading {
public:
    // How often, at most, the kernel's count of dropped received frames is read while frames come.
    static constexpr int kDropCheckMs = SocketCanReceiver::kDropCheckMs;
    // The receive queue asked for (the kernel caps it at net.core.rmem_max).
    static constexpr int kReceiveQueueBytes = 4 * 1024 * 1024;

    // Follows the connected device's socket, when it shows one; direct: its socket is to be read
    // on a thread of its own (then StartReceiver starts that reading) instead of by the plugin.
    void Start(QCanBusDevice& device, bool direct);
    bool ReadsDirectly() const { return directSocket_.has_value(); }
    // (Re)starts reading the socket directly for target; false when the thread could not be set up.
    bool StartReceiver(SocketCanReceiver::Target target);
    // A frame goes out: the direct reading, if any, delivers replies at once (see SocketCanReceiver).
    void FrameSent()
    {
        if (receiver_) receiver_->FrameSent();
    }
    // Ends the direct reading, if any (before the device closes its socket or the sink changes).
    void StopReceiver() { receiver_.reset(); }
    // Ends the direct reading of the socket, if any, and forgets the socket (before the device
    // closes it).
    void StopDirect();
    // Ends all following of the device: it closes.
    void Close();
    // Frames the kernel dropped since the last count, counted at most every kDropCheckMs (0
    // otherwise, and when the plugin's queue cannot be followed).
    std::uint32_t TakeDropped();

private:
    std::optional<ReceiveDropCounter> drops_;          // the plugin's socket, when it can be counted
    std::chrono::steady_clock::time_point dropCheck_;  // coarse: read once per batch
    std::optional<int> directSocket_;                  // while the socket is read directly
    std::unique_ptr<SocketCanReceiver> receiver_;
};

}  // namespace orvane
