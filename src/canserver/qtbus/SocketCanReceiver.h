// A thread of its own that reads a SocketCAN socket and delivers what it reads straight to the
// callback sink: it sleeps in poll until frames or the stop come, then takes every waiting frame
// in batches. Frames skip the I/O thread's event loop, whose clock readings and wake-ups cost more
// per frame than the frame's own handling. While the bus floods (frames closer together than
// ArrivalPace's limit, by their kernel receive times) a wake first lets frames gather for
// kGatherMs, so that each system call takes several; below that rate every frame is delivered at
// once, so an SDO exchange on a bus that is not flooded is never held up.
//
// Thread rule: constructed and destroyed on one thread (the I/O thread); the destructor stops the
// reading thread and waits for it, so no callback runs after it returns. Callbacks run on the
// reading thread and must not wait for the thread that destroys the receiver. The socket is owned
// by the caller and outlives the receiver; the sink is shared.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "canserver/ICanCallBack.h"
#include "canserver/qtbus/ArrivalPace.h"
#include "canserver/qtbus/FrameDelivery.h"
#include "canserver/qtbus/ReceiveDropCounter.h"
#include "canserver/qtbus/SocketCanReader.h"

namespace orvane {

class SocketCanReceiver {
public:
    // How often, at most, the kernel's count of dropped frames is read while frames come.
    static constexpr int kDropCheckMs = 250;
    // How long frames gather before a wake on a flooded bus (see ArrivalPace).
    static constexpr int kGatherMs = 8;

    struct Target {
        std::shared_ptr<ICanCallBack> sink;
        std::string busName;
        std::string deviceName;  // named in the notices
    };

    // Starts reading fd; false from Running() when the thread could not be set up.
    SocketCanReceiver(int fd, Target target);
    ~SocketCanReceiver();
    SocketCanReceiver(const SocketCanReceiver&) = delete;
    SocketCanReceiver& operator=(const SocketCanReceiver&) = delete;

    bool Running() const { return thread_.joinable(); }

private:
    void Run();
    // Waits up to milliseconds for the stop; true when it came.
    bool StopWithin(int milliseconds) const;
    // Reads until nothing waits; false when the socket cannot be read at all.
    bool Drain();
    void Gather(const RawCanFrame& frame);
    void ReportDroppedFrames();
    void ReportReadError(int errorNumber);

    const int fd_;
    const Target target_;
    FrameDelivery delivery_;                           // reading thread only
    SocketCanReader reader_;                           // reading thread only
    ReceiveDropCounter drops_;                         // reading thread only
    ArrivalPace pace_;                                 // reading thread only
    std::chrono::steady_clock::time_point dropCheck_;  // reading thread only
    int stopFd_ = -1;                                  // an eventfd: written once to stop
    std::thread thread_;
};

}  // namespace orvane
