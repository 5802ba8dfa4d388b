// The port's ICanCallBack: turns server callbacks into frames and notices for its PortConnection.
//
// Thread rule: callbacks arrive on the server's threads, possibly several at once, through gate_.
// Detach (window thread) closes the gate and waits until no callback is running any more; a
// callback never waits for the window thread, so that wait always ends.
#pragma once

#include <cstdint>

#include "canserver/CallbackGate.h"
#include "canserver/ICanCallBack.h"

namespace orvane {

class PortConnection;

class CallbackSink : public ICanCallBack {
public:
    explicit CallbackSink(PortConnection* port) : port_(port) {}

    // Counts each frame, as received, with busName as its port name, and hands base frames to the
    // port's HandleReceived; extended and FD frames only to its ShowFrame (never to CANopen).
    int OnFrames(const char* busName, std::span<const CanFrame> frames) override;
    int OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp) override;
    // Says the error's number, then the text that came with it.
    int OnBusError(const char* busName, std::int32_t errorNumber, std::string_view text,
                   const std::uint64_t* timeStamp) override;
    // Marks the port lost or back and says so: an error line on a loss, a plain one on the return.
    int OnBusLink(const char* busName, bool up, const char* reason, const std::uint64_t* timeStamp) override;

    // After Detach returns no callback reaches the port.
    void Detach();

private:
    PortConnection* const port_;
    CallbackGate gate_;
};

}  // namespace orvane
