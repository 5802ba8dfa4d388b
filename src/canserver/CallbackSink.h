// The port's ICanCallBack: turns server callbacks into frames and notices for its PortConnection.
//
// Thread rule: callbacks arrive on the server's threads, possibly several at once. mutex_ guards
// port_ and inFlight_. Detach (window thread) clears the back pointer and waits until no callback
// is running any more; a callback never waits for the window thread, so that wait always ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "canserver/ICanCallBack.h"

namespace orvane {

class PortConnection;

class CallbackSink : public ICanCallBack {
public:
    explicit CallbackSink(PortConnection* port) : port_(port) {}

    int OnFrame(const char* busName, std::uint16_t cobId, std::uint32_t flags, std::uint8_t dlc,
                const std::uint8_t* data, const std::uint64_t* timeStamp) override;
    int OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp) override;
    int OnBusError(const char* busName, std::int32_t errorNumber, const std::uint64_t* timeStamp) override;

    // After Detach returns no callback reaches the port.
    void Detach();

private:
    // Marks one callback in flight; null when detached.
    PortConnection* Enter();
    void Leave();

    std::mutex mutex_;
    std::condition_variable idle_;
    PortConnection* port_;
    int inFlight_ = 0;
};

}  // namespace orvane
